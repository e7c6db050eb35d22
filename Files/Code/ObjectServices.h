// Services that the object model needs from the variable machinery and the calling layer: native
// "Property" objects, bound calls of method values (forwarded to the calling layer), and the
// shared prototypes.
#pragma once

#include <cstdint>

#include "Files/Code/CompiledCall.h"
#include "Files/Code/RValue.h"

class ZDObjectBase;

// Getter and setter of a native "Property" have the compiled-script signature.
using ObjectPropertyFunction = CompiledScript;
// A native accessor object: object kind 4, class name "Property", members 0, 1, 2 = target, getter,
// setter as ptr values; no prototype; extensible, with the default property hooks.
ZDObjectBase* ObjectServices_CreateProperty(ZDObjectBase* target, ObjectPropertyFunction getter,
                                            ObjectPropertyFunction setter);
// The property hooks of the JS-style object layer: all three (get own, delete, define), or the
// get-own-property hook alone (class prototypes).
void ObjectServices_SetDefaultHooks(ZDObjectBase* object);
void ObjectServices_SetGetOwnHook(ZDObjectBase* object);
// Reads a native accessor with `self` (index 0x80000000: no index) into `result`.
void ObjectServices_ReadProperty(RValue* result, ZDObjectBase* self, ZDObjectBase* property, std::int32_t index);
// Calls a method value with its bound self or else `self`; 1 when the value is not a method value.
int ObjectServices_CallBound(ZDObjectBase* self, RValue* result, const RValue* method);
// The root struct prototype and the "[[Method]]" prototype of method values, created once and pinned.
ZDObjectBase* ObjectServices_RootPrototype();
ZDObjectBase* ObjectServices_MethodPrototype();
// The prototype every instance shares: a statics object (Method_NewFunctionObject) with the
// get-own-property hook and the class name "[[Instance]]", created once and pinned.
ZDObjectBase* ObjectServices_InstancePrototype();
// Forgets the shared prototypes (the collector frees them with everything else).
void ObjectServices_ForgetPrototypes();
// Copies every member of `source` into `target` (one level deep: nested objects are shared).
void ObjectServices_CloneMembers(ZDObjectBase* target, const ZDObjectBase* source);

// Value operations used by the object model.
// Releases a counted value in place: a string or array reference, or an owned ptr (flags bit 3),
// which is deleted. Objects are not counted.
void ObjectValue_Release(RValue* value);
// Copies kind, flags and payload, taking a reference for counted kinds (no barrier).
void ObjectValue_CopyRetain(RValue* dest, const RValue* source);
// A new string value copied from zero-terminated text.
void ObjectValue_SetString(RValue* dest, const char* text);
// The GCArrayThing of an array payload (null for a null payload).
ZDObjectBase* ObjectValue_ArrayHolder(const RValue* value);

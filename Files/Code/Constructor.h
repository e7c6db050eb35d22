// Constructors, `new`, struct and array literals, `delete` and the type tests. The byte-code
// compiler turns these constructs into calls of the intrinsics below; compiled code builds its
// array literals with Array_MakeLiteral and uses @@NewQFLArray@@ by name.
#pragma once

#include <cstdint>

class CInstance;
class ZDObjectBase;
struct RValue;

// Set to 1 by @@NewQFLObject@@ while a constructor runs (the previous value is restored after); a
// script call of a constructor lowers it and reports a direct call when it falls below 0.
extern std::int32_t g_ConstructPermission;
// The check of a script call of a constructor: false (after the report) for a direct call.
bool Constructor_CheckCall();

// Registers debug_get_callstack (the intrinsics of this file come with the whole table,
// Intrinsics_Register).
void Constructor_RegisterFunctions();

// Makes out a new array holding copies of the `count` values (pointers after count), first to last.
RValue* Array_MakeLiteral(RValue* out, ZDObjectBase* self, int count, ...);
// The object a value names: an object value's object, or the first instance of an object index or
// instance id given as a number, int32, int64, bool or instance/object ref; otherwise null.
ZDObjectBase* RValue_ResolveInstance(const RValue& value);

void F_NewQFLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewQFLArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SetStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Delete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Type tests, conversions, method values and weak references of the maths registrar, and the
// shared helpers Handle_Exists and Method_GetFunctionIndex.
#pragma once

#include <cstdint>

struct RValue;

// Whether the thing a reference names exists. Data-structure references ask the data structures
// through g_HandleExistsDataStructure (kind as ds_exists numbers it: map 1 ... priority 6; by
// default the registered ds_exists built-in).
bool Handle_Exists(std::int32_t referenceType, std::int32_t index);
extern bool (*g_HandleExistsDataStructure)(int kind, std::int32_t index);
// The highest instance id handed out so far (instance references up to it exist); by default
// the instance table's.
extern std::int32_t (*g_HandleHighestInstanceId)();
// Finds an asset other than an object by name (-1 when none); by default the asset tables.
extern int (*g_HandleFindAsset)(const char* name, int assetType);

// The function number a method value calls: a script index + 100000, a built-in index, or -1.
int Method_GetFunctionIndex(const RValue& method);

// Forgets the cached unbound methods (a new collector: tests and restarts).
void Function_Type_ResetMethodCache();

// is_bool to is_infinity (with `method` and its kin), in the registrar's order.
void Function_Type_RegisterTests();
// instanceof, is_instanceof (after typeof).
void Function_Type_RegisterInstanceof();
// real, bool; int64, ptr, handle_parse; chr, ansi_char, ord (each group at its place).
void Function_Type_RegisterRealBool();
void Function_Type_RegisterInt64PtrHandle();
void Function_Type_RegisterChrOrd();
void Function_Type_RegisterWeakRefs();

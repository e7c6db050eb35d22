// The variable and struct built-ins: globals, instance variables and struct members by name or
// hash, their enumeration and removal, static structs, and the deep copy of values.
#pragma once

#include <cstdint>

struct RValue;
class ZDObjectBase;
struct MemberMap;

// Removes the entry of a slot (backward shift keeps the probe order); false when absent.
bool MemberMap_Remove(MemberMap* map, std::int32_t slot);
// Takes a member off an object (struct_remove): its value is released and its cell given back.
void Var_RemoveSlot(ZDObjectBase* o, int slot);
// The deep copy behind variable_clone: depth counts the levels below the top that are copied.
void Variable_CloneValue(RValue& result, const RValue& source, int depth);
// Deep-copies every member of source into target (instance_copy and member copies of objects).
void ZDObjectBase_CloneMembers(ZDObjectBase* target, ZDObjectBase* source, int depth);

// Registers `alarm_set` to `static_set`, in the miscellaneous registrar's order.
void Function_Variable_Register();

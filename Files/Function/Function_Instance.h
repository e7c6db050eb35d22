// The instance built-ins (create, destroy, find, count, copy, change, activate, deactivate), the
// entries by which compiled scripts destroy instances and test their existence, and the instance
// commands they stand on.
#pragma once

#include "Files/Code/Function.h"

#include <cstdint>

struct RValue;
class CInstance;
class CLayer;
class ZDObjectBase;

// Built-ins.
void F_InstanceCreateDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreateLayer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNearest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFurthest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceIdGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Entries for compiled scripts.
void Instance_DestroyDirect(CInstance* self, CInstance* other, int argc, RValue* values);
bool Instance_ExistsDirect(CInstance* self, CInstance* other, std::int32_t target);
int Instance_NumberDirect(CInstance* self, CInstance* other, std::int32_t target);

// Services.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int target, bool runDestroy, bool neverDefer);
bool Instance_ExistsInTarget(ZDObjectBase* self, ZDObjectBase* other, int target);
void Instance_ActivateTarget(CInstance* self, CInstance* other, int target, int space);

// Instance commands. A source object (a sequence) is kept by the new instance, which marks it.
CInstance* Command_CreateInstance(int objectIndex, float x, float y, int depth, ZDObjectBase* source,
                                  ZDObjectBase* variables);
CInstance* Command_CreateInstanceLayer(int objectIndex, float x, float y, int layerId, ZDObjectBase* source,
                                       ZDObjectBase* variables);
CInstance* Command_CreateInstanceLayerName(int objectIndex, float x, float y, const char* layerName,
                                           ZDObjectBase* source, ZDObjectBase* variables);
// Writes each variable of the struct onto the instance; a method bound to the struct is rebound.
void Command_ApplyVariableStruct(CInstance* instance, ZDObjectBase* variables);
void Command_DestroyInstance(CInstance* instance);
void Command_InstanceChange(CInstance* instance, int objectIndex, bool runEvents);
void Command_PositionChange(float x, float y, int objectIndex, bool runEvents);
void Command_PositionDestroy(float x, float y);
int Command_InstanceNumber(int target);
CInstance* Command_InstanceNearest(float x, float y, int target);
CInstance* Command_InstanceFurthest(float x, float y, int target);

// The instance built-ins and, through the motion registrar, the motion, collision, path and
// motion-planning ones, handed to the game registrar, which adds them in its own order.
void Function_Instance_Register(BuiltinRowSink add);

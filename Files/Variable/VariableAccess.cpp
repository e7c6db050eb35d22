// Reading and writing variables on objects and targets. Minimal bodies until the object layer has
// landed: every read fails and every write is refused.
#include "Files/Variable/Variable.h"

ZDObjectBase* g_GlobalObject = nullptr;
bool g_VariableUnknownObject = false;

bool Variable_GetOnObject(ZDObjectBase*, int, int, RValue*, bool, int) {
    return false;
}
bool Variable_SetOnObject(ZDObjectBase*, int, int, RValue*) {
    return false;
}
bool GlobalObject_GetVariable(int, int, RValue*, bool, int) {
    return false;
}
bool GlobalObject_SetVariable(int, int, RValue*) {
    return false;
}
bool Variable_GetOnTargetId(int, int, int, RValue*, bool, int) {
    return false;
}
bool Variable_GetOnObjectIndex(int, int, int, RValue*, bool, int) {
    return false;
}
CInstance* Instance_FindForTarget(int) {
    return nullptr;
}
bool Variable_GetOnInstanceIdChecked(int, int, int, RValue*, bool, int) {
    return false;
}
bool RValue_GetVariableOnTarget(const RValue&, int, int, RValue*, bool, int) {
    return false;
}
bool RValue_SetVariableOnTarget(const RValue&, int, int, RValue*) {
    return false;
}
bool Variable_SetOnTarget(const RValue&, int, int, RValue*) {
    return false;
}
bool Variable_SetOnInstanceId(int, int, int, RValue*) {
    return false;
}
bool Variable_SetArrayElementOnInstanceId(int, int, int, RValue*) {
    return false;
}
bool Variable_GetOnTargetWithSelf(const RValue&, int, int, RValue*, CInstance*, CInstance*) {
    return false;
}
const char* Variable_GetTargetClassName(CInstance*, CInstance*, int, int) {
    return "<unknown_object>";
}
bool Variable_SaveGlobals(IBuffer*) {
    return false;
}
bool Variable_LoadGlobals(IBuffer*, bool) {
    return false;
}

// Reading and writing a script property of a sequence object as compiled code does: `o.name`,
// `o.name[index]`, and assignments to them.
#pragma once

#include "Files/Code/ObjectServices.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"

inline RValue ReadProperty(ZDObjectBase* o, const char* name, int index = ARRAY_INDEX_NONE) {
    RValue out;
    out.InitUndefined();
    Variable_GetOnObject(o, Variable_FindOrAddSlot(o, name), index, &out, false, 0);
    return out;
}
inline void WriteProperty(ZDObjectBase* o, const char* name, RValue v, int index = ARRAY_INDEX_NONE) {
    const int slot = Variable_FindOrAddSlot(o, name);
    if (index == ARRAY_INDEX_NONE)
        Variable_SetOnObject(o, slot, index, &v);
    else // an accessor of the object's own, or of its prototype
        Property_Write(o, (o->FindSlot(slot) ? o : o->m_pPrototype)->FindSlot(slot)->pObject, index, v);
}
inline RValue ObjectValue(ZDObjectBase* o) {
    RValue v;
    v.InitObject(o);
    return v;
}

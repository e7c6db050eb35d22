// Reading and writing a script property of a native object as compiled code does: `o.name`,
// `o.name[index]`, and assignments to them; a fixture that keeps what it reads and the arrays it
// makes until the test ends.
#pragma once

#include "Files/Code/Array.h"
#include "Files/Code/MethodCall.h"
#include "Files/Function/Function_Array.h"
#include "support/BuiltinFixture.h"

#include <vector>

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

class PropertyFixture : public BuiltinFixture {
protected:
    RValue Get(ZDObjectBase* o, const char* name, int index = ARRAY_INDEX_NONE) {
        return Keep(ReadProperty(o, name, index));
    }
    static void Set(ZDObjectBase* o, const char* name, RValue v, int index = ARRAY_INDEX_NONE) {
        WriteProperty(o, name, v, index);
    }
    static RValue Obj(ZDObjectBase* o) { return ObjectValue(o); }
    // A new array of the objects, in order.
    RValue Objects(const std::vector<ZDObjectBase*>& items) {
        RValue v;
        v.InitUndefined();
        Array_NewValue(v);
        for (int i = int(items.size()) - 1; i >= 0; --i) Array_StoreElement(v, Obj(items[std::size_t(i)]), nullptr, i);
        return Keep(v);
    }
    static std::vector<ZDObjectBase*> Items(const RValue& array) {
        std::vector<ZDObjectBase*> out;
        if (array.Kind() != VALUE_ARRAY) return out;
        for (int i = 0; i < ArrayPayload::Length(array.pArray); ++i) out.push_back(array.pArray->items[i].pObject);
        return out;
    }
};

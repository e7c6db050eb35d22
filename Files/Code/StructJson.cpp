// JSON form of a struct's members (json-c), for the JSON encoder of the files layer.
#include "Files/Code/Array.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"

#include <json-c/json.h>

std::int32_t g_StructHiddenMemberSlot = -1;

namespace {
// Keeps the struct registered while its members are encoded, so that a member leading back to it
// ends the cycle; a script exception from an accessor unregisters it and frees the partial object.
struct StructJsonGuard {
    ZDObjectBase* object;
    bool registered;
    json_object* partial;
    ~StructJsonGuard() {
        if (registered) PointerRegistry_Remove(object);
        if (partial) json_object_put(partial);
    }
};
} // namespace

json_object* Struct_ToJsonObject(ZDObjectBase* structObject) {
    json_object* out = json_object_new_object();
    StructJsonGuard guard{structObject, !PointerRegistry_Contains(structObject), out};
    if (guard.registered) PointerRegistry_Add(structObject);
    for (ZDObjectBase* o = structObject; o; o = o->m_pPrototype) {
        if (!o->m_pMembers) continue;
        o->m_pMembers->ForEach([&](std::int32_t slot, RValue* member) {
            const std::uint32_t kind = member->Kind();
            if (kind == VALUE_UNSET || slot == g_StructHiddenMemberSlot) return;
            if (kind == VALUE_OBJECT && member->pObject && member->pObject->ObjectKind() == OBJECT_KIND_METHOD) return;
            const char* name = Variable_GetSlotName(o, slot);
            // An own member hides an inherited one of the same name.
            if (!name || json_object_object_get_ex(out, name, nullptr)) return;
            RValue read;
            read.InitUndefined();
            Array_ReadElement(read, *member, structObject, ARRAY_NO_INDEX, false, false);
            json_object_object_add(out, name, Json_EncodeValue(name, read));
            read.Release();
        });
    }
    guard.partial = nullptr;
    return out;
}

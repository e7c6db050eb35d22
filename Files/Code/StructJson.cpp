// JSON form of a struct's members (json-c), for the JSON encoder of the files layer.
#include "Files/Code/Array.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"

#include <json-c/json.h>

std::int32_t g_StructHiddenMemberSlot = -1;

// The encoder of one value belongs to the files-and-storage layer, which is not built yet. This
// least form encodes numbers, texts, booleans, integers, arrays and structs (a struct already being
// encoded becomes null, so a cycle ends) and gives null for every other kind; the layer's own
// definition replaces it.
__attribute__((weak)) json_object* Json_EncodeValue(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_REAL:
            return json_object_new_double(value.val);
        case VALUE_BOOL:
            return json_object_new_boolean(value.val != 0.0);
        case VALUE_INT32:
            return json_object_new_int(value.v32);
        case VALUE_INT64:
            return json_object_new_int64(value.v64);
        case VALUE_STRING:
            return json_object_new_string(value.GetStringOrEmpty());
        case VALUE_ARRAY: {
            if (!value.pArray || PointerRegistry_Contains(value.pArray)) return nullptr;
            PointerRegistry_Add(value.pArray);
            json_object* out = json_object_new_array();
            for (int i = 0; i < value.pArray->length; ++i)
                json_object_array_add(out, Json_EncodeValue(value.pArray->items[i]));
            PointerRegistry_Remove(value.pArray);
            return out;
        }
        case VALUE_OBJECT: {
            ZDObjectBase* object = value.pObject;
            if (!object || object->ObjectKind() == OBJECT_KIND_METHOD || PointerRegistry_Contains(object))
                return nullptr;
            return Struct_ToJsonObject(object);
        }
        default:
            return nullptr;
    }
}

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
            json_object_object_add(out, name, Json_EncodeValue(read));
            read.Release();
        });
    }
    guard.partial = nullptr;
    return out;
}

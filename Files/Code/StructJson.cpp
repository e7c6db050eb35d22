// JSON form of a struct's members (json-c), for the JSON encoder of the files layer.
#include "Files/Code/Array.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"

#include <json-c/json.h>
#include <json-c/linkhash.h>

#include <cstdlib>
#include <cstring>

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
    lh_table* table = json_object_get_object(out);
    for (ZDObjectBase* o = structObject; o; o = o->m_pPrototype) {
        if (!o->m_pMembers) continue;
        o->m_pMembers->ForEach([&](std::int32_t slot, RValue* member) {
            const std::uint32_t kind = member->Kind();
            if (kind == VALUE_UNSET || slot == g_StructHiddenMemberSlot) return;
            if (kind == VALUE_OBJECT && member->pObject && member->pObject->ObjectKind() == OBJECT_KIND_METHOD) return;
            const char* name = Variable_GetSlotName(o, slot);
            if (!name) return;
            // An own member hides an inherited one of the same name (and of two members whose
            // slots have one name the first wins). The key is hashed once for the look-up and the
            // insertion, which is what json_object_object_add does with a lookup of its own.
            const unsigned long hash = lh_get_hash(table, name);
            if (lh_table_lookup_entry_w_hash(table, name, hash)) return;
            json_object* encoded;
            if (kind == VALUE_OBJECT || kind == VALUE_ARRAY) {
                // Read as a variable is (accessors evaluated, the array's owner set), and held
                // while it is encoded: an accessor reached inside may overwrite the member.
                RValue read;
                read.InitUndefined();
                Array_ReadElement(read, *member, structObject, ARRAY_NO_INDEX, false, false);
                encoded = Json_EncodeValue(name, read);
                read.Release();
            } else {
                // Numbers, strings and the other plain kinds are encoded from the cell directly
                // (a string's text is copied out before anything else runs).
                encoded = Json_EncodeValue(name, *member);
            }
            char* key = strdup(name);
            if (!key || lh_table_insert_w_hash(table, key, encoded, hash, 0) != 0) {
                std::free(key);
                json_object_put(encoded);
            }
        });
    }
    guard.partial = nullptr;
    return out;
}

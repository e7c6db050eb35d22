// JSON form of a struct's members (json-c), for the JSON encoder of the files layer.
#include "Files/Code/Array.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"

#include <json-c/json.h>

#include <cstring>
#include <string_view>
#include <unordered_set>

std::int32_t g_StructHiddenMemberSlot = -1;

namespace {
// Keeps the struct registered while its members are visited, so that a member leading back to it
// ends the cycle; a script exception from an accessor unregisters it.
struct StructJsonGuard {
    ZDObjectBase* object;
    bool registered;
    ~StructJsonGuard() {
        if (registered) PointerRegistry_Remove(object);
    }
};

// Names already written for one struct: an own member hides an inherited one (and of two members
// whose slots have one name the first wins). Most structs have a handful of members, looked
// through in place; past that the names go into a hash set.
class SeenNames {
public:
    // True when the name is new (and now recorded).
    bool Add(const char* name) {
        if (m_count < kInline) {
            for (std::size_t i = 0; i < m_count; ++i)
                if (m_inline[i] == name || (m_inline[i][0] == name[0] && std::strcmp(m_inline[i], name) == 0))
                    return false;
            m_inline[m_count++] = name;
            return true;
        }
        if (m_count == kInline) m_set.insert(m_inline, m_inline + kInline);
        if (!m_set.insert(name).second) return false;
        ++m_count;
        return true;
    }

private:
    static constexpr std::size_t kInline = 16;
    const char* m_inline[kInline];
    std::size_t m_count = 0;
    std::unordered_set<std::string_view> m_set;
};
} // namespace

void Struct_ForEachJsonMember(ZDObjectBase* structObject, StructJsonVisit visit, void* context) {
    StructJsonGuard guard{structObject, !PointerRegistry_Contains(structObject)};
    // Refused its growth, the registry cannot guard the members against a cycle: none is visited.
    if (guard.registered && !PointerRegistry_Add(structObject)) {
        guard.registered = false;
        return;
    }
    SeenNames seen;
    for (ZDObjectBase* o = structObject; o; o = o->m_pPrototype) {
        if (!o->m_pMembers) continue;
        o->m_pMembers->ForEach([&](std::int32_t slot, RValue* member) {
            const std::uint32_t kind = member->Kind();
            if (kind == VALUE_UNSET || slot == g_StructHiddenMemberSlot) return;
            if (kind == VALUE_OBJECT && member->pObject && member->pObject->ObjectKind() == OBJECT_KIND_METHOD) return;
            const char* name = Variable_GetSlotName(o, slot);
            if (!name || !seen.Add(name)) return;
            if (kind == VALUE_OBJECT || kind == VALUE_ARRAY) {
                // Read as a variable is (accessors evaluated, the array's owner set), and held
                // while it is encoded: an accessor reached inside may overwrite the member.
                RValue read;
                read.InitUndefined();
                struct Held {
                    RValue& value;
                    ~Held() { value.Release(); }
                } held{read};
                Array_ReadElement(read, *member, structObject, ARRAY_NO_INDEX, false, false);
                visit(context, name, read);
            } else {
                // Numbers, strings and the other plain kinds are encoded from the cell directly
                // (a string's text is copied out before anything else runs).
                visit(context, name, *member);
            }
        });
    }
}

namespace {
// Frees the partial object when a member's encoding ends in a script exception.
struct PartialObject {
    json_object* object;
    ~PartialObject() {
        if (object) json_object_put(object);
    }
};
} // namespace

json_object* Struct_ToJsonObject(ZDObjectBase* structObject) {
    PartialObject out{json_object_new_object()};
    Struct_ForEachJsonMember(
        structObject,
        [](void* context, const char* name, const RValue& value) {
            json_object* object = static_cast<json_object*>(context);
            json_object* encoded = Json_EncodeValue(name, value);
            // The visit gives each name once, so the member is new: no look-up before the insertion.
            if (json_object_object_add_ex(object, name, encoded, JSON_C_OBJECT_ADD_KEY_IS_NEW) != 0)
                json_object_put(encoded);
        },
        out.object);
    json_object* done = out.object;
    out.object = nullptr;
    return done;
}

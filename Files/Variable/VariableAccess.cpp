// Reading and writing variables on objects, on the global object and on targets given by a code,
// an id or a value, with the messages of their failures; the global object itself; and the saved
// form of the global variables.
#include "Files/Variable/Variable.h"

#include "Files/Code/Array.h"
#include "Files/Code/BufferLink.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/SavedValue.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Code/ShellHooks.h"
#include "Files/Variable/InstanceLinks.h"

#include <cstring>
#include <vector>

// Resolves variable reads and writes to objects and carries them out. A target arrives as a value,
// a code, an object index or an instance id. Reads settle on one object, for an object index its
// first live instance, and end in Variable_GetOnObject, while Variable_SetOnInstanceId gathers the
// matching instances and calls SetVariable on them in turn. A failed read leaves its cause in
// g_VariableUnknownObject or g_ArrayIndexError, which the target reads clear beforehand and
// Variable_ReportReadFailure turns into one message. The global object must exist before globals
// are read, written or loaded from a saved game.
ZDObjectBase* g_GlobalObject = nullptr;
// Stays set after a failed read so that the report can pick its message. Variable_GetOnObjectIndex
// and Variable_GetTargetClassName set it without clearing it first.
bool g_VariableUnknownObject = false;

namespace {
// Lower bound for the slot count of the global object: a hint of 3 gives 8, a hint of 20 gives 20.
constexpr int kDefaultSlotCount = 8;

// Translates this module's mark for "no index" into the array module's own mark. Other indexes
// pass through unchanged, negative ones included, so range checks are left to the element reader
// and writer.
int Variable_ElementIndex(int arrayIndex) {
    return arrayIndex == ARRAY_INDEX_NONE ? ARRAY_NO_INDEX : arrayIndex;
}

// What out held is released before it is overwritten, so out must already be a live value.
void Variable_SetUnset(RValue* out) {
    out->Release();
    out->InitUnset();
}

// Must be asked before Object_AsInstance, which is an unchecked cast. Null gives false, so a
// missing self or other can be passed straight in.
bool Variable_IsInstance(ZDObjectBase* object) {
    return object && object->ObjectKind() == OBJECT_KIND_INSTANCE;
}

// One bit of the mask is enough to rule an instance out. The room walk also delivers destroyed and
// deactivated instances, so the visitors below have to filter with this.
bool Variable_IsLive(CInstance* instance) {
    return (Instance_GetFlags(instance) & kInstanceNotLive) == 0;
}

// The object's existence is asked first, so a message about an index that names no object prints
// "(null)".
const char* Variable_ObjectNameOrNull(int objectIndex) {
    return ShellHook_ObjectExists(objectIndex) ? ShellHook_ObjectName(objectIndex) : "(null)";
}

// ---- Instance gathering

struct FirstMatch {
    int objectIndex; // -1: any live instance
    // Null until a match is met. Variable_FirstLiveOfObject tests it to decide whether the next
    // list has to be walked.
    CInstance* found;
};

// Returning true means "keep looking", false ends the walk at the match. The ancestry test is
// needed because the changed and carried lists are not sorted by object: with objectIndex 4, an
// instance of a child of 4 matches and one of an unrelated object is passed over.
bool Variable_TakeFirstLive(CInstance* instance, void* context) {
    auto* match = static_cast<FirstMatch*>(context);
    if (!Variable_IsLive(instance)) return true;
    if (match->objectIndex >= 0 && !Object_IsOrDescendsFrom(Instance_GetObjectIndex(instance), match->objectIndex))
        return true;
    match->found = instance;
    return false;
}

// The -1 turns the object test off, so the first live instance in room order wins. Null when the
// room has none.
CInstance* Variable_FirstLiveInRoom() {
    FirstMatch match{-1, nullptr};
    Room_ForEachInstance(Variable_TakeFirstLive, &match);
    return match.found;
}

// The first live instance of the object: its list, then the changed instances, then the carried ones.
CInstance* Variable_FirstLiveOfObject(int objectIndex) {
    FirstMatch match{objectIndex, nullptr};
    Object_ForEachInstance(objectIndex, Variable_TakeFirstLive, &match);
    // The later lists are walked only while nothing has been found, so their order decides which
    // instance a read by object index sees.
    if (!match.found) Instance_ForEachChanged(Variable_TakeFirstLive, &match);
    if (!match.found) Instance_ForEachCarried(Variable_TakeFirstLive, &match);
    return match.found;
}

// The list belongs to the caller and is appended to, not cleared. An objectIndex of -1 takes
// instances of all objects.
struct AllMatches {
    int objectIndex;
    std::vector<CInstance*>* list;
};

// Returns true on each path, because a collecting walk must reach the end of its list.
bool Variable_CollectLive(CInstance* instance, void* context) {
    auto* all = static_cast<AllMatches*>(context);
    if (!Variable_IsLive(instance)) return true;
    if (all->objectIndex >= 0 && !Object_IsOrDescendsFrom(Instance_GetObjectIndex(instance), all->objectIndex))
        return true;
    // The same instance can turn up in more than one of the walked lists. Without this search a
    // single write would run on it twice, and so would a built-in's setter. The search is linear,
    // so the cost grows with the square of the number of matches.
    for (CInstance* seen : *all->list)
        if (seen == instance) return true;
    all->list->push_back(instance);
    return true;
}

// Every live instance of the object, each once, in the order of the three lists.
void Variable_AllLiveOfObject(int objectIndex, std::vector<CInstance*>& list) {
    AllMatches all{objectIndex, &list};
    Object_ForEachInstance(objectIndex, Variable_CollectLive, &all);
    Instance_ForEachChanged(Variable_CollectLive, &all);
    Instance_ForEachCarried(Variable_CollectLive, &all);
}

void Variable_AllLiveInRoom(std::vector<CInstance*>& list) {
    AllMatches all{-1, &list};
    Room_ForEachInstance(Variable_CollectLive, &all);
}

// The instance named by an id, unless destroyed or pending destruction.
CInstance* Variable_InstanceById(int id) {
    CInstance* instance = Instance_FindById(id);
    // This tests a different mask from Variable_IsLive, so a lookup by id and a walk need not
    // agree about the same instance.
    if (!instance || (Instance_GetFlags(instance) & kInstanceDestroyedOrPending) != 0) return nullptr;
    return instance;
}

// Self's instance id for messages about target -1 (the running code's self is the array owner).
int Variable_SelfIdForMessage(int target) {
    if (target != TARGET_SELF) return target;
    ZDObjectBase* self = Array_GetCurrentOwner();
    // When the running code's self is a struct or missing there is no id to show, and the message
    // keeps -1.
    return Variable_IsInstance(self) ? Instance_GetId(Object_AsInstance(self)) : target;
}

// One message for a failed read, in the order of precedence.
void Variable_ReportReadFailure(int target, int id, int arrayIndex, const char* lastFormat, ZDObjectBase* object) {
    // The order of these tests is the precedence: an index out of range hides an unknown object,
    // and that hides the object message. The two flags must therefore belong to the read being
    // reported, which is why the target reads clear them at their start.
    if (g_ArrayIndexError.set) {
        Error_Report("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.first,
                     g_ArrayIndexError.length, target, id, id, arrayIndex);
    } else if (g_VariableUnknownObject) {
        Error_Report("Unable to find any instance for object index '%d' name '%s'", target,
                     Variable_ObjectNameOrNull(target));
    } else if (lastFormat) {
        // lastFormat serves as a switch here: a non-null value selects this message, and its text
        // is not printed.
        Error_Report("Unable to get variable %s from object %p\n", Variable_GetSlotName(object, id),
                     static_cast<void*>(object));
    } else {
        Error_Report("Variable Get %d (%d, %d)", Variable_SelfIdForMessage(target), id, arrayIndex);
    }
}

// The kinds that can carry a target code, an object index or an instance id. Writes refuse other
// non-object kinds by this test.
bool Variable_IsNumericKind(std::uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF;
}

int Variable_TargetInteger(const RValue& target) {
    switch (target.Kind()) {
        // A reference keeps its type in the upper 32 bits, so just the low half is the id: a
        // reference to instance 100005 gives 100005 whatever its type is.
        case VALUE_INT32:
        case VALUE_REF:
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(target.v64));
        case VALUE_REAL:
            // The cast drops the fraction towards zero: 3.9 names object 3, and -1.5 becomes -1,
            // the code for self.
            return static_cast<int>(target.val);
        default:
            return target.ToInt32();
    }
}

// A method value that calls built-in row id (no function for script or extension ids).
void Variable_BuiltinMethod(RValue* out, int id) {
    out->Release();
    out->InitUnset();
    RValue_InitEmptyMethod(out);
    BuiltinFunction function = nullptr;
    const char* name = nullptr;
    int argc = 0;
    Function_GetEntry(id, &name, &function, &argc);
    // The cast relies on RValue_InitEmptyMethod having just put a script reference into out. The
    // function pointer starts as null, so an id without a built-in function leaves an empty
    // method.
    static_cast<CScriptRef*>(out->pObject)->m_pNativeFunction = function;
}

// An unset global named like a callable thing: the id that Function_FindIdByName gives, or -1.
int Variable_GlobalFunctionId(int id) {
    // A slot without a name ends here with -1, before the name lookup. Callers test for 0 or more.
    const char* name = Variable_GetSlotName(g_GlobalObject, id);
    int functionId = -1;
    if (!name || !Function_FindIdByName(name, &functionId)) return -1;
    return functionId;
}

// The member becomes a new empty array, with the write barrier from the object to its holder.
void Variable_MakeEmptyArray(RValue* member, ZDObjectBase* object) {
    // The old value is released before its fields are overwritten, so a number or string that was
    // in the member is lost.
    member->Release();
    member->v64 = 0;
    member->flags = 0;
    member->kind = VALUE_ARRAY;
    member->pArray = Array_Create();
    // The object now refers to a newly made array, and the collector has to be told of that link.
    GC_WriteBarrier(object, member->pArray->HolderObject());
}

// The element write of a member, with the object on the write-barrier parent stack.
void Variable_WriteMember(ZDObjectBase* object, RValue* member, int arrayIndex, const RValue& value) {
    // Push and pop must stay paired: a return added between them would leave the object on the
    // stack.
    GC_PushLocalRoot(object);
    Array_WriteElement(*member, value, object, Variable_ElementIndex(arrayIndex));
    GC_PopLocalRoots(1);
}
} // namespace

// ---- The global object

void Runner_CreateGlobalObject(int slotCountHint) {
    // The collector lets go of the previous global object before a new one is made, so it is not
    // left holding two.
    if (g_GlobalObject) {
        GC_SetGlobalObject(nullptr);
        g_GlobalObject = nullptr;
    }
    // The generation is changed for this one allocation and put back to 0 right after. Moving
    // other allocations in between would give them the same generation.
    GC_SetAllocationGeneration(4);
    ZDObjectBase* global = ZDObjectBase_New(slotCountHint > kDefaultSlotCount ? slotCountHint : kDefaultSlotCount,
                                            VALUE_UNSET, OBJECT_KIND_STRUCT);
    GC_SetAllocationGeneration(0);
    global->SetPrototype(ObjectServices_RootPrototype());
    // While the class name is null, Variable_GetTargetClassName has nothing to return for the
    // global object and answers "<unknown_object>".
    global->m_pClassName = nullptr;
    g_GlobalObject = global;
    GC_SetGlobalObject(global);
}

void Variable_ForgetGlobalObject() {
    // The collector's reference goes first, then the pointer. Calling this twice does no harm, and
    // global reads and writes return false afterwards.
    if (g_GlobalObject) GC_SetGlobalObject(nullptr);
    g_GlobalObject = nullptr;
}

// ---- Objects

bool Variable_GetOnObjectSlow(ZDObjectBase* object, int id, int arrayIndex, RValue* out, bool createAsArray, int) {
    if (!object) return false;
    // Ids below the per-instance count mean built-ins on instances alone. On a struct the same id
    // is looked up as an ordinary slot.
    if (id < g_BuiltinVariableInstanceCount && id >= 0 && Variable_IsInstance(object))
        return BuiltinVariable_Get(Object_AsInstance(object), id, arrayIndex, out);
    // An own member is read whatever it holds (unset included); only an absent one sends the read
    // up the prototype chain, where the first member found is read.
    RValue* member = object->FindSlot(id);
    // The loop does not start when the object has the member itself, so an own member hides an
    // inherited one.
    for (ZDObjectBase* p = object->m_pPrototype; !member && p; p = p->m_pPrototype) member = p->FindSlot(id);
    if (!member) {
        // An absent member clears out and fails, so the caller never sees a value left from
        // before.
        if (!createAsArray) {
            Variable_SetUnset(out);
            return false;
        }
        // The array is made on the object itself, not on a prototype, so other objects sharing
        // that prototype are unaffected.
        member = object->FindOrAddSlot(id);
        Variable_MakeEmptyArray(member, object);
    }
    // A plain member read without an index is a copy: no accessor to run and no array to own.
    if (arrayIndex == ARRAY_INDEX_NONE && !Kind_InMask(member->kind, KIND_MASK_COLLECTED)) {
        *out = *member;
        return true;
    }
    // Accessors evaluated by the element reader see the object as self, also when the accessor is
    // inherited from a prototype (a prototype's own accessors read nothing).
    return Array_ReadElement(*out, *member, object, Variable_ElementIndex(arrayIndex), false, false);
}

// Applies its rules in order: managed-object refusals, then built-in setters, then the object's
// own member, then an inherited property, and last a new slot. False means that a built-in has no
// setter or that no slot could be added.
bool ZDObjectBase::SetVariable(int id, int arrayIndex, RValue* value) {
    ZDObjectBase* object = this;
    if (Variable_IsInstance(object) && Instance_IsManaged(Object_AsInstance(object))) {
        const char* reason = "No error";
        const char* objectName = ShellHook_ObjectName(Instance_GetObjectIndex(Object_AsInstance(object)));
        if (Managed_WritesRefused(&reason)) {
            Error_Report("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                         Variable_GetSlotName(object, id), objectName, reason);
            // A refused write has been reported and returns true: the value is dropped, yet the
            // caller sees the write as dealt with.
            return true;
        }
        // The upper half of a reference is its type and the lower half the instance id. An id that
        // is no longer in the map gives null and passes, since there is no unmanaged instance to
        // object to.
        if (value->Kind() == VALUE_REF && (static_cast<std::uint64_t>(value->v64) >> 32) == REFTYPE_INSTANCE) {
            CInstance* referred = Instance_FindById(static_cast<std::int32_t>(value->v64));
            if (referred && !Instance_IsManaged(referred)) {
                Error_Report("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                             ShellHook_ObjectName(Instance_GetObjectIndex(referred)), Variable_GetSlotName(object, id),
                             objectName);
                return true;
            }
        }
    }
    if (id >= 0 && id < g_BuiltinVariableInstanceCount && Variable_IsInstance(object)) {
        // An entry without a setter is read-only, so the write ends in a message and false instead
        // of falling through to a slot of that id.
        if (g_BuiltinVariables[id].setter) return BuiltinVariable_Set(Object_AsInstance(object), id, arrayIndex, value);
        Error_Report("unable to set built in variable %s\n", BuiltinVariable_GetName(id));
        return false;
    }
    RValue* member = object->FindSlot(id);
    if (!member) {
        // Unlike a read, a write looks at the direct prototype only, and uses what it finds there
        // only if it is a property. Any other inherited value is shadowed: with x = 5 on the
        // prototype, writing 7 gives the object its own x of 7 and the prototype keeps 5.
        RValue* inherited = object->m_pPrototype ? object->m_pPrototype->FindSlot(id) : nullptr;
        if (inherited && inherited->Kind() == VALUE_OBJECT && inherited->pObject &&
            inherited->pObject->ObjectKind() == OBJECT_KIND_PROPERTY) {
            member = inherited; // the native property's setter runs
        } else {
            member = object->FindOrAddSlot(id);
            if (!member) return false;
        }
    }
    // The object is passed as owner even when the member came from the prototype, so an inherited
    // property acts on this object.
    Variable_WriteMember(object, member, arrayIndex, *value);
    return true;
}

// A null object gives false, so callers need no test of their own.
bool Variable_SetOnObject(ZDObjectBase* object, int id, int arrayIndex, RValue* value) {
    return object && object->SetVariable(id, arrayIndex, value);
}

bool GlobalObject_GetVariable(int id, int arrayIndex, RValue* out, bool createAsArray, int) {
    ZDObjectBase* global = g_GlobalObject;
    if (!global || global->m_slotCountHint == 0) return false;
    // Reading an unknown id adds an unset slot for it, so a read can enlarge the global object.
    RValue* member = global->FindOrAddSlot(id);
    if (!member) return false;
    // A request for an array replaces anything that is not one: a global holding 5 loses the 5 and
    // becomes an empty array.
    if (createAsArray && member->Kind() != VALUE_ARRAY) Variable_MakeEmptyArray(member, global);
    bool ok = Array_ReadElement(*out, *member, global, Variable_ElementIndex(arrayIndex), false, false);
    // An unset result may be the name of a function used as a value. In that case out becomes a
    // method for it and the read succeeds, while the stored member stays unset.
    if (out->kind == VALUE_UNSET) {
        int functionId = Variable_GlobalFunctionId(id);
        if (functionId >= 0) {
            Variable_BuiltinMethod(out, functionId);
            return true;
        }
    }
    return ok;
}

bool GlobalObject_SetVariable(int id, int arrayIndex, RValue* value) {
    ZDObjectBase* global = g_GlobalObject;
    if (!global || global->m_slotCountHint == 0) return false;
    RValue* member = global->FindOrAddSlot(id);
    if (!member) return false;
    // State and flags are noted before the write, because the write changes the member they are
    // read from.
    const bool wasUnset = member->kind == VALUE_UNSET;
    const std::uint32_t keptFlags = member->flags;
    Variable_WriteMember(global, member, arrayIndex, *value);
    // A global that was unset gets flags 7 on its first write. Later writes put back the flags it
    // had, whatever the element write did to them.
    member->flags = wasUnset ? 7u : keptFlags;
    return true;
}

// ---- Targets

bool Variable_GetOnObjectIndex(int objectIndex, int id, int arrayIndex, RValue* out, bool createAsArray, int flags) {
    CInstance* instance = Variable_FirstLiveOfObject(objectIndex);
    if (!instance) {
        // Marks the failure without reporting it. Callers that want a message clear the flag
        // beforehand and report afterwards.
        g_VariableUnknownObject = true;
        return false;
    }
    return Variable_GetOnObject(Instance_AsObject(instance), id, arrayIndex, out, createAsArray, flags);
}

bool Variable_GetOnTargetId(int target, int id, int arrayIndex, RValue* out, bool createAsArray, int flags) {
    // Both flags are cleared so that an earlier failure cannot be mistaken for this one. This
    // function prints nothing and leaves them for its caller.
    g_VariableUnknownObject = false;
    g_ArrayIndexError.set = false;
    if (target == TARGET_ALL) {
        CInstance* first = Variable_FirstLiveInRoom();
        if (!first) return false;
        return Variable_GetOnObject(Instance_AsObject(first), id, arrayIndex, out, createAsArray, flags);
    }
    // The number alone tells the two meanings apart: 5 is an object index, 100005 an instance id.
    if (target >= 0 && target < VARIABLE_SLOT_BASE)
        return Variable_GetOnObjectIndex(target, id, arrayIndex, out, createAsArray, flags);
    if (target >= VARIABLE_SLOT_BASE) {
        CInstance* instance = Variable_InstanceById(target);
        if (!instance) {
            g_VariableUnknownObject = true;
            return false;
        }
        return Variable_GetOnObject(Instance_AsObject(instance), id, arrayIndex, out, createAsArray, flags);
    }
    // Negative codes other than -3 end here, self, other and global included, so a caller has to
    // resolve those first.
    g_VariableUnknownObject = true;
    return false;
}

CInstance* Instance_FindForTarget(int index) {
    CInstance* found = nullptr;
    if (index >= 0 && index < VARIABLE_SLOT_BASE) {
        found = Variable_FirstLiveOfObject(index);
    } else {
        // An id is taken from the map as it stands, without the destroyed test of
        // Variable_InstanceById. A negative id gives null and ends in the message below.
        found = Instance_FindById(index);
    }
    if (!found)
        Error_Report("Unable to find any instance for object index '%d' name '%s'", index,
                     Variable_ObjectNameOrNull(index));
    return found;
}

bool Variable_GetOnInstanceIdChecked(int target, int id, int arrayIndex, RValue* out, bool createAsArray, int flags) {
    g_VariableUnknownObject = false;
    g_ArrayIndexError.set = false;
    bool ok = false;
    if (target >= VARIABLE_SLOT_BASE) {
        CInstance* instance = Variable_InstanceById(target);
        // Out is left untouched here, so the caller must have given it a defined value.
        if (!instance) return true; // a destroyed id reads as nothing, silently
        ok = Variable_GetOnObject(Instance_AsObject(instance), id, arrayIndex, out, createAsArray, flags);
    } else if (target >= 0) {
        ok = Variable_GetOnObjectIndex(target, id, arrayIndex, out, createAsArray, flags);
    } else if (target == TARGET_GLOBAL) {
        // This takes the general object path, not GlobalObject_GetVariable: a missing global fails
        // with a message, and its name is not tried as a function.
        ok = g_GlobalObject && Variable_GetOnObject(g_GlobalObject, id, arrayIndex, out, createAsArray, flags);
    } else if (target == TARGET_NOONE) {
        // Reading from "no one" succeeds with undefined and prints nothing.
        out->Release();
        out->InitUndefined();
        return true;
    } else if (target == TARGET_ALL) {
        // Without a room the read fails silently. With a room but no live instance it goes on to
        // the report below.
        if (!Room_InPlay()) return false;
        CInstance* first = Variable_FirstLiveInRoom();
        if (first) ok = Variable_GetOnObject(Instance_AsObject(first), id, arrayIndex, out, createAsArray, flags);
    }
    // Codes that matched no branch, such as -1 and -2, arrive here with ok still false and are
    // reported too.
    if (!ok) Variable_ReportReadFailure(target, id, arrayIndex, nullptr, nullptr);
    return ok;
}

bool RValue_GetVariableOnTarget(const RValue& target, int id, int arrayIndex, RValue* out, bool createAsArray,
                                int flags) {
    g_VariableUnknownObject = false;
    g_ArrayIndexError.set = false;
    const std::uint32_t kind = target.Kind();
    if (kind == VALUE_OBJECT) {
        ZDObjectBase* object = target.pObject;
        bool ok = Variable_GetOnObject(object, id, arrayIndex, out, createAsArray, flags);
        // An object has no target number, so -1 stands in for it, and the non-null text selects
        // the message that names the object.
        if (!ok) Variable_ReportReadFailure(TARGET_SELF, id, arrayIndex, "object", object);
        return ok;
    }
    // Any kind that is not an object is turned into an integer, so a read accepts kinds that
    // RValue_SetVariableOnTarget refuses.
    return Variable_GetOnInstanceIdChecked(Variable_TargetInteger(target), id, arrayIndex, out, createAsArray, flags);
}

namespace {
// A write's list of targets, which keeps its storage for the next write: writes through an
// object's name run in every frame's layouts and drawing. A write made while another one is
// running (from within a write) takes a list of its own. Writes run on the main thread.
class TargetList {
public:
    TargetList() {
        // The swap leaves the spare list empty while this one is in use. A nested write then finds
        // no storage and grows its own, and cannot touch the list that the outer write is walking.
        m_list.swap(Spare());
        m_list.clear();
    }
    ~TargetList() {
        // The larger storage survives. If a nested list with room for 4 ends first, it becomes the
        // spare, and the outer one with room for 64 replaces it since 4 is less than 64. Clearing
        // before the swap keeps old instance pointers out of the spare.
        if (Spare().capacity() < m_list.capacity()) {
            m_list.clear();
            Spare().swap(m_list);
        }
    }
    TargetList(const TargetList&) = delete;
    TargetList& operator=(const TargetList&) = delete;
    // The reference is good only while this TargetList lives.
    std::vector<CInstance*>& operator*() { return m_list; }

private:
    static std::vector<CInstance*>& Spare() {
        // The vector is allocated once and never freed, so no destructor runs on it at exit while
        // a late write might still need it.
        static auto& spare = *new std::vector<CInstance*>; // kept for the whole run
        return spare;
    }
    std::vector<CInstance*> m_list;
};
} // namespace

bool Variable_SetOnInstanceId(int target, int id, int arrayIndex, RValue* value) {
    TargetList kept;
    std::vector<CInstance*>& targets = *kept;
    if (target == TARGET_ALL) {
        // No room in play fails without a message, unlike a room without live instances.
        if (!Room_InPlay()) return false;
        Variable_AllLiveInRoom(targets);
        if (targets.empty()) {
            Error_Report("Unable to find any instance for object index '%d'", target);
            return false;
        }
    } else if (target >= 0 && target < VARIABLE_SLOT_BASE) {
        Variable_AllLiveOfObject(target, targets);
        if (targets.empty()) {
            Error_Report("Unable to find any instance for object index '%d' name '%s'", target,
                         Variable_ObjectNameOrNull(target));
            return false;
        }
    } else if (target >= VARIABLE_SLOT_BASE) {
        CInstance* instance = Variable_InstanceById(target);
        if (!instance) {
            Error_Report("Unable to find any instance for object index '%d'", target);
            return false;
        }
        targets.push_back(instance);
    } else {
        // Self, other, no one and global are refused silently here, so callers have to turn them
        // into an id or an object first.
        return false;
    }
    bool result = false;
    // The targets were gathered before the first write, so a setter that changes the instance
    // lists does not disturb a walk. The result is that of the last instance alone: true, true,
    // false gives false.
    for (CInstance* instance : targets) result = Instance_AsObject(instance)->SetVariable(id, arrayIndex, value);
    return result;
}

bool Variable_SetArrayElementOnInstanceId(int target, int id, int arrayIndex, RValue* value) {
    std::vector<CInstance*> targets;
    if (target == TARGET_ALL) {
        Variable_AllLiveInRoom(targets);
    } else if (target >= VARIABLE_SLOT_BASE) {
        // An id without an instance leaves the list empty. The function then writes nothing and
        // still returns true.
        if (CInstance* instance = Variable_InstanceById(target)) targets.push_back(instance);
    } else if (target >= 0) {
        AllMatches all{target, &targets};
        Object_ForEachInstance(target, Variable_CollectLive, &all);
        Instance_ForEachChanged(Variable_CollectLive, &all);
    } else {
        return false;
    }
    for (CInstance* instance : targets) {
        ZDObjectBase* object = Instance_AsObject(instance);
        // The write goes straight to the object's own slot, without the managed rules, built-in
        // setters and inherited properties of SetVariable. It therefore suits named slots, not ids
        // of built-ins.
        RValue* member = object->FindOrAddSlot(id);
        if (member) Variable_WriteMember(object, member, arrayIndex, *value);
    }
    return true;
}

bool RValue_SetVariableOnTarget(const RValue& target, int id, int arrayIndex, RValue* value) {
    const std::uint32_t kind = target.Kind();
    if (Variable_IsNumericKind(kind))
        return Variable_SetOnInstanceId(Variable_TargetInteger(target), id, arrayIndex, value);
    // A null object, like a string or an undefined target, gives false with no message.
    if (kind == VALUE_OBJECT && target.pObject) return target.pObject->SetVariable(id, arrayIndex, value);
    return false;
}

bool Variable_SetOnTarget(const RValue& target, int id, int arrayIndex, RValue* value) {
    // Objects take the short way. The rest, a null object included, get their answer from
    // RValue_SetVariableOnTarget.
    if (target.Kind() == VALUE_OBJECT && target.pObject) return target.pObject->SetVariable(id, arrayIndex, value);
    return RValue_SetVariableOnTarget(target, id, arrayIndex, value);
}

bool Variable_GetOnTargetWithSelf(const RValue& target, int id, int arrayIndex, RValue* out, CInstance* self,
                                  CInstance* other) {
    const std::uint32_t kind = target.Kind();
    if (Variable_IsNumericKind(kind)) {
        int code = Variable_TargetInteger(target);
        // Only an instance has an id: a struct's self or other (a method of a struct) keeps the code.
        if (code == TARGET_OTHER && Variable_IsInstance(Instance_AsObject(other))) code = Instance_GetId(other);
        if (code == TARGET_SELF && Variable_IsInstance(Instance_AsObject(self))) code = Instance_GetId(self);
        return Variable_GetOnInstanceId(code, id, arrayIndex, out);
    }
    // A failure here is neither reported nor are the failure flags cleared first, so the caller
    // decides what to say.
    if (kind == VALUE_OBJECT) return Variable_GetOnObject(target.pObject, id, arrayIndex, out, false, 0);
    return false;
}

const char* Variable_GetTargetClassName(CInstance* self, CInstance* other, int target, int id) {
    // Both codes are settled by the variable's id: global when it is flagged as such or is a
    // built-in from the per-instance count up to 9999, otherwise self. With 50 per-instance
    // built-ins, id 60 means global, while 100003 does so only if flagged.
    if (target == -6 || target == -8) {
        const bool global =
            Variable_IsGlobal(id) || (id >= g_BuiltinVariableInstanceCount && id < 10000 && id < VARIABLE_SLOT_BASE);
        target = global ? TARGET_GLOBAL : TARGET_SELF;
    }
    ZDObjectBase* object = nullptr;
    switch (target) {
        case TARGET_SELF:
            object = Instance_AsObject(self);
            break;
        case TARGET_OTHER:
            object = Instance_AsObject(other);
            break;
        case TARGET_GLOBAL:
            object = g_GlobalObject;
            break;
        case TARGET_ALL:
            // The lookups may find nothing. Null stays null through the cast, and the test after
            // the switch catches it.
            object = Instance_AsObject(Variable_FirstLiveInRoom());
            break;
        default:
            if (target >= VARIABLE_SLOT_BASE)
                object = Instance_AsObject(Variable_InstanceById(target));
            else if (target >= 0)
                object = Instance_AsObject(Variable_FirstLiveOfObject(target));
            break;
    }
    if (object) {
        switch (object->ObjectKind()) {
            case OBJECT_KIND_INSTANCE:
                return ShellHook_ObjectName(Instance_GetObjectIndex(Object_AsInstance(object)));
            case OBJECT_KIND_ACCESSOR:
                return "accessor";
            case OBJECT_KIND_METHOD:
                return "function";
            default:
                break;
        }
        const char* name = object->m_pClassName;
        if (name) {
            // The prefix is skipped by moving the pointer: "qfl_Script_Enemy" gives "Enemy". The
            // struct test then looks at what is left, so a prefixed struct name is recognised as
            // well. The returned text is part of the object's class name and lasts no longer than
            // that.
            if (std::strncmp(name, "qfl_Script_", 11) == 0) name += 11;
            if (std::strncmp(name, "___struct___", 12) == 0) return "struct";
            return name;
        }
    }
    g_VariableUnknownObject = true;
    return "<unknown_object>";
}

// ---- Saved games

bool Variable_SaveGlobals(IBuffer* buffer) {
    RValue field;
    field.InitInt32(g_GlobalVariableCount);
    BufferLink_Write(buffer, BUFFERLINK_S32, field);
    const int flagCount = Variable_GlobalFlagCount();
    field.InitInt32(flagCount);
    BufferLink_Write(buffer, BUFFERLINK_S32, field);
    const unsigned char* flags = Variable_GlobalFlags();
    for (int i = 0; i < flagCount; ++i) {
        field.InitInt32(flags[i]);
        BufferLink_Write(buffer, BUFFERLINK_S32, field);
    }
    ZDObjectBase* global = g_GlobalObject;
    MemberMap* members = global ? global->m_pMembers : nullptr;
    field.InitInt32(members ? static_cast<std::int32_t>(members->used) : 0);
    BufferLink_Write(buffer, BUFFERLINK_S32, field);
    // Without members the count of 0 already written completes the data.
    if (!members) return true;
    members->ForEach([&](std::int32_t slot, RValue* value) {
        // An unset global named like a function is turned into a method in the live object too,
        // not just in the saved data, so saving can change the member. The barrier records the new
        // link for the collector.
        if (value->kind == VALUE_UNSET) {
            int functionId = Variable_GlobalFunctionId(slot);
            if (functionId >= 0) {
                GC_PushLocalRoot(global);
                Variable_BuiltinMethod(value, functionId);
                GC_WriteBarrier(global, value->pObject);
                GC_PopLocalRoots(1);
            }
        }
        RValue id;
        // The slot number is saved, not the name, so a save fits only a program that numbers its
        // variables alike.
        id.InitInt32(slot);
        BufferLink_Write(buffer, BUFFERLINK_S32, id);
        Value_WriteToBuffer(*value, buffer);
    });
    return true;
}

bool Variable_LoadGlobals(IBuffer* buffer, bool restoreObjects) {
    if (Buffer_ReadInt32Value(buffer) != g_GlobalVariableCount) {
        Error_Report("Save game format has changed");
        return false;
    }
    int flagCount = Buffer_ReadInt32Value(buffer);
    // A flag takes 4 bytes, so the count cannot exceed a quarter of what is left: with 40 bytes
    // remaining, 11 flags are refused. Testing this first keeps a damaged count from asking for a
    // huge table.
    if (flagCount < 0 || flagCount > BufferLink_Remaining(buffer) / 4) {
        Error_Report("Save game format has changed");
        return false;
    }
    if (!Variable_ReplaceGlobalFlags(flagCount)) return false; // refused (reported)
    // The pointer must be fetched after the replacement, which brings in a new table.
    unsigned char* flags = Variable_GlobalFlags();
    for (int i = 0; i < flagCount; ++i) flags[i] = static_cast<unsigned char>(Buffer_ReadInt32Value(buffer));
    const int memberCount = Buffer_ReadInt32Value(buffer);
    ZDObjectBase* global = g_GlobalObject;
    const int have = global && global->m_pMembers ? static_cast<int>(global->m_pMembers->used) : 0;
    // A different member count is reported but does not stop the load. The saved count, not the
    // present one, drives the loop.
    if (memberCount != have) Error_Report("Save game format has changed");
    for (int i = 0; i < memberCount && !BufferLink_Overrun(buffer); ++i) {
        const int slot = Buffer_ReadInt32Value(buffer);
        RValue value;
        value.InitUnset();
        // A value that cannot be read ends the load. The flags and the globals restored so far
        // stay as they now are.
        if (!Value_ReadFromBuffer(&value, buffer)) return false;
        // The saved form holds no object payload: an object comes back null, and writing it would
        // drop what the member held (the object container among them). Such values are skipped.
        const std::uint32_t kind = value.Kind();
        const bool object = kind == VALUE_OBJECT || kind == VALUE_ACCESSOR;
        // A skipped value has already been read in full, so the next slot number is still found at
        // the right place. Writing through GlobalObject_SetVariable applies the same flag rules as
        // an ordinary global write.
        if (!object || (restoreObjects && value.pObject)) GlobalObject_SetVariable(slot, ARRAY_INDEX_NONE, &value);
        value.Release();
    }
    return true;
}

/*
 * Lets scripts test, read, write, list and remove variables by name or slot number on structs,
 * instances and the global object, and handles alarms, static links and deep copies. The struct
 * built-ins share one path: Var_Target resolves the first argument, Var_Slot turns a name into a
 * slot, and a helper such as Var_Get or Var_Set acts on the pair. The from_hash forms skip the
 * name step and take the slot number directly. Copying works in two passes over one CloneRun:
 * Clone_Value builds the copies, then Clone_Fixup points copied methods at the copied owners.
 */
#include "Files/Function/Function_Variable.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Variable/InstanceLinks.h"
#include "Files/Variable/Variable.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
// Members in this slot are left out when names are listed, though they are still included in the
// count.
constexpr std::int32_t kReservedSlot = 99999;

ZDObjectBase* Var_AsObject(CInstance* i) {
    // The cast does not adjust the pointer, so it depends on the object part lying at the very
    // start of CInstance.
    return reinterpret_cast<ZDObjectBase*>(i);
}

// The target of a name built-in: an object value, or the first instance the id names.
ZDObjectBase* Var_Target(RValue* args, CInstance* self, CInstance* other) {
    // An object value is returned even when its pointer is null, so users of the target test it
    // before going on.
    if (args[0].Kind() == VALUE_OBJECT) return args[0].pObject;
    InstanceIterator it;
    InstanceIterator_Init(&it, Arg_GetInt32(args, 0), Var_AsObject(self), Var_AsObject(other), false);
    return InstanceIterator_Current(&it);
}

// A name's slot: built-in variables first, then the name table (-1 when never seen).
int Var_Slot(const char* name, bool add) {
    // Built-in variables are found first, so a script name equal to one of them resolves to the
    // built-in's slot. Pass add as false for queries, so that asking about an unknown name does
    // not enter it in the table.
    const int builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    return add ? Variable_FindOrAddSlot(nullptr, name) : Variable_FindSlotOrMinusOne(name);
}

bool Var_IsInstance(const ZDObjectBase* o) {
    return o && o->ObjectKind() == OBJECT_KIND_INSTANCE;
}

bool Var_HasSlot(ZDObjectBase* o, int slot) {
    if (slot < 0 || !o) return false;
    // Instances are asked through Variable_GetOnObject. Other objects are searched directly along
    // their prototype chain.
    if (Var_IsInstance(o)) {
        RValue out;
        out.InitUndefined();
        const bool ok = Variable_GetOnObject(o, slot, ARRAY_INDEX_NONE, &out, false, 0) && out.Kind() != VALUE_UNSET;
        out.Release();
        return ok;
    }
    for (ZDObjectBase* p = o; p; p = p->m_pPrototype) {
        RValue* cell = p->FindSlot(slot);
        // The first cell found decides. An unset cell on the object therefore hides a set one
        // further up the chain.
        if (cell) return cell->Kind() != VALUE_UNSET;
    }
    return false;
}

// Existence through a target argument: every live matching instance for an id.
bool Var_Exists(RValue* args, CInstance* self, CInstance* other, int slot) {
    // An unknown name arrives as -1 and answers false before any instance is visited.
    if (slot < 0) return false;
    if (args[0].Kind() == VALUE_OBJECT) return Var_HasSlot(args[0].pObject, slot);
    InstanceIterator it;
    InstanceIterator_Init(&it, Arg_GetInt32(args, 0), Var_AsObject(self), Var_AsObject(other), false);
    // One matching instance with the variable is enough; the rest are not visited.
    while (CInstance* i = Iterator_NextLive(&it))
        if (Var_HasSlot(Var_AsObject(i), slot)) return true;
    return false;
}

void Var_Get(RValue& result, ZDObjectBase* target, int slot) {
    // A missing target or unknown name leaves result as the caller set it, and so does a variable
    // that is not found or is unset.
    if (!target || slot < 0) return;
    RValue out;
    out.InitUndefined();
    if (Variable_GetOnObject(target, slot, ARRAY_INDEX_NONE, &out, false, 0) && out.Kind() != VALUE_UNSET) {
        // Result takes its own copy first, and then the temporary is released.
        Result_Copy(result, out);
        out.Release();
        return;
    }
    if (out.Kind() != VALUE_UNSET) out.Release();
}

// The name rules of the set family; false never stops the store (a report inside try returns).
void Var_CheckName(const char* name, bool pre) {
    if (name[0] == '@' && name[1] == '@')
        Error_Report("illegal to use internal names (names that start with @@)");
    else if (!name[0])
        Error_Report(pre ? "illegal to use empty names" : "variable_struct_set: illegal to use empty names");
}

void Var_Set(ZDObjectBase* target, int slot, RValue& value) {
    // A store with no target or a negative slot is dropped without a report.
    if (!target || slot < 0) return;
    target->SetVariable(slot, ARRAY_INDEX_NONE, &value);
}

QF_BUILTIN(F_VariableGlobalExists) {
    const int slot = Var_Slot(Arg_GetString(args, 0), false);
    // Slots below g_BuiltinVariableInstanceCount belong to the built-ins of instances and do not
    // count as global, whatever the global object holds.
    Result_Bool(result, slot >= g_BuiltinVariableInstanceCount && Var_HasSlot(g_GlobalObject, slot));
}
QF_BUILTIN(F_VariableGlobalGet) {
    const int slot = Var_Slot(Arg_GetString(args, 0), false);
    if (slot < 0 || (slot < g_BuiltinVariableInstanceCount)) return;
    // The built-ins beyond the instance ones are served by BuiltinVariable_Get with no instance.
    // Ordinary names have slots from VARIABLE_SLOT_BASE up and are read from the global object.
    if (slot < VARIABLE_SLOT_BASE && slot < g_BuiltinVariableCount) {
        RValue out;
        out.InitUndefined();
        if (BuiltinVariable_Get(nullptr, slot, ARRAY_INDEX_NONE, &out)) Result_Copy(result, out);
        out.Release();
        return;
    }
    Var_Get(result, g_GlobalObject, slot);
}
QF_BUILTIN(F_VariableGlobalSet) {
    // The name is added if it is new, because a store may create the variable; the two queries
    // above pass false.
    const int slot = Var_Slot(Arg_GetString(args, 0), true);
    if (slot < 0 || slot < g_BuiltinVariableInstanceCount) return;
    // The same split as in F_VariableGlobalGet: global built-ins are set through the object's
    // SetVariable, ordinary globals through GlobalObject_SetVariable.
    if (slot < VARIABLE_SLOT_BASE && slot < g_BuiltinVariableCount) {
        if (g_GlobalObject) g_GlobalObject->SetVariable(slot, ARRAY_INDEX_NONE, &args[1]);
        return;
    }
    GlobalObject_SetVariable(slot, ARRAY_INDEX_NONE, &args[1]);
}

QF_BUILTIN(F_StructExists) {
    Result_Bool(result, Var_Exists(args, self, other, Var_Slot(Arg_GetString(args, 1), false)));
}
QF_BUILTIN(F_StructExistsFromHash) {
    // The number is used as the slot itself, in the form that variable_get_hash gives out.
    Result_Bool(result, Var_Exists(args, self, other, Arg_GetInt32(args, 1)));
}
QF_BUILTIN(F_StructGet) {
    Var_Get(result, Var_Target(args, self, other), Var_Slot(Arg_GetString(args, 1), false));
}
QF_BUILTIN(F_StructGetFromHash) {
    Var_Get(result, Var_Target(args, self, other), Arg_GetInt32(args, 1));
}
QF_BUILTIN(F_StructSet) {
    const char* name = Arg_GetString(args, 1);
    // This reports a bad name but does not end the built-in, so if the report returns, the value
    // is stored under that name all the same.
    Var_CheckName(name, false);
    Var_Set(Var_Target(args, self, other), Var_Slot(name, true), args[2]);
}
QF_BUILTIN(F_StructSetFromHash) {
    // With no name at hand the name rules are not applied; a negative slot is ignored by Var_Set.
    Var_Set(Var_Target(args, self, other), Arg_GetInt32(args, 1), args[2]);
}
// The increments of compiled code on struct members: pre returns the stored value, post the old.
void Var_SetPrePost(RValue& result, CInstance* self, CInstance* other, RValue* args, bool post) {
    const char* name = Arg_GetString(args, 1);
    Var_CheckName(name, !post);
    ZDObjectBase* target = Var_Target(args, self, other);
    const int slot = Var_Slot(name, true);
    if (!target || slot < 0) return;
    // Ordinary members are written straight into their cell, so one lookup serves both the old
    // value and the store. The global object and the built-in instance variables take the
    // SetVariable path instead.
    if (target != g_GlobalObject && slot >= g_BuiltinVariableInstanceCount) {
        // The target is held as a local root while its slot may be created and written. The pop
        // below has to match this push.
        GC_PushLocalRoot(target);
        RValue* cell = target->FindOrAddSlot(slot);
        // The old value is copied out before the write replaces it. If a member holds 5 and
        // args[2] is 6, post gives 5 and pre gives 6. A member that was just created is unset and
        // leaves result alone.
        if (post && cell->Kind() != VALUE_UNSET) Result_Copy(result, *cell);
        Array_WriteElement(*cell, args[2], target, ARRAY_NO_INDEX);
        GC_PopLocalRoots(1);
    } else {
        // Here too the read comes before the store, or post would return the new value.
        if (post) Var_Get(result, target, slot);
        target->SetVariable(slot, ARRAY_INDEX_NONE, &args[2]);
    }
    if (!post) Result_Copy(result, args[2]);
}
QF_BUILTIN(F_StructSetPre) {
    Var_SetPrePost(result, self, other, args, false);
}
QF_BUILTIN(F_StructSetPost) {
    Var_SetPrePost(result, self, other, args, true);
}

bool Var_NameWanted(ZDObjectBase* o, std::int32_t slot, const RValue* cell, bool skipReserved, const char** name) {
    // An unset cell does not count as a member, even though it has an entry in the map.
    if (!cell || cell->Kind() == VALUE_UNSET) return false;
    // A hidden slot below zero means there is none, so it is tested before the comparison.
    if (skipReserved && (slot == kReservedSlot || (g_StructHiddenMemberSlot >= 0 && slot == g_StructHiddenMemberSlot)))
        return false;
    *name = Variable_GetSlotName(o, slot);
    // Slots without a real name come back with this placeholder text and are skipped.
    return *name && std::strcmp(*name, "<unknown variable>") != 0;
}

QF_BUILTIN(F_StructGetNames) {
    ZDObjectBase* o = Var_Target(args, self, other);
    // The array is made first, so a missing target or an object without members still gives an
    // empty array.
    Array_NewValue(result);
    if (!o || !o->m_pMembers) return;
    // Names are gathered before any string or array element is created, so the member map is not
    // being walked during that work. Just the object's own members are listed, not those of its
    // prototype.
    std::vector<const char*> names;
    o->m_pMembers->ForEach([&](std::int32_t slot, RValue* cell) {
        const char* name = nullptr;
        if (Var_NameWanted(o, slot, cell, true, &name)) names.push_back(name);
    });
    for (std::size_t i = 0; i < names.size(); ++i) {
        RValue text;
        text.InitUndefined();
        text.SetString(names[i]);
        Array_StoreElement(result, text, nullptr, static_cast<int>(i));
        text.Release();
    }
}
QF_BUILTIN(F_StructNamesCount) {
    ZDObjectBase* o = Var_Target(args, self, other);
    if (!o) {
        // No target gives -1, which keeps it apart from an object with no members, which gives 0.
        Result_Number(result, -1.0);
        return;
    }
    int count = 0;
    if (o->m_pMembers)
        o->m_pMembers->ForEach([&](std::int32_t slot, RValue* cell) {
            const char* name = nullptr;
            // Reserved members are counted here because skipReserved is false, so the number can
            // be higher than the length of the name list.
            if (Var_NameWanted(o, slot, cell, false, &name)) ++count;
        });
    Result_Number(result, count);
}

} // namespace

void Var_RemoveSlot(ZDObjectBase* o, int slot) {
    if (!o || !o->m_pMembers || slot < 0) return;
    // The cell is fetched before the entry is removed, since afterwards the map no longer leads to
    // it.
    RValue* cell = o->m_pMembers->Find(slot);
    if (!cell) return;
    // The order matters: the value is released, the cell is reset to undefined, the entry leaves
    // the map, and then the bare cell is handed back to the map. MemberMap_Remove itself does not
    // touch the value.
    cell->Release();
    cell->InitUndefined();
    MemberMap_Remove(o->m_pMembers, slot);
    o->m_pMembers->GiveCell(cell);
}

namespace {
QF_BUILTIN(F_StructRemove) {
    ZDObjectBase* o = Var_Target(args, self, other);
    if (!o || !o->m_pMembers) return;
    const char* name = Arg_GetString(args, 1);
    int slot = Var_Slot(name, false);
    // Var_Slot prefers a built-in variable, but an object can hold a member of that name under the
    // slot of the name table. If the first slot has no cell here, the second one is tried.
    if (slot >= 0 && !o->m_pMembers->Find(slot)) {
        const int named = Variable_FindSlotOrMinusOne(name);
        if (named >= 0) slot = named;
    }
    Var_RemoveSlot(o, slot);
}
QF_BUILTIN(F_StructRemoveFromHash) {
    Var_RemoveSlot(Var_Target(args, self, other), Arg_GetInt32(args, 1));
}

QF_BUILTIN(F_StructForeach) {
    // Instance ids are not accepted here, unlike in the other struct built-ins; the argument has
    // to be an object value.
    if (args[0].Kind() != VALUE_OBJECT || !args[0].pObject) {
        Error_Report("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    ZDObjectBase* o = args[0].pObject;
    RValue* function = Arg_GetCallable(args, 1, Var_AsObject(self), Var_AsObject(other));
    if (!function) return;
    RValue callee;
    // The loop holds its own copy of the callable until the last callback has returned.
    callee.CopyInit(*function);
    // The object is kept as a root because the callbacks run script code that may drop the last
    // reference to it.
    GC_PushLocalRoot(o);
    // The map is read afresh at every step: members added by the callback may be visited.
    for (std::uint32_t i = 0; o->m_pMembers && i < o->m_pMembers->capacity; ++i) {
        // The entry is copied out of the table, so it stays usable if the callback makes the map
        // move its entries. A hash of 0 marks an empty place.
        const MemberEntry e = o->m_pMembers->entries[i];
        if (e.hash == 0 || !e.value) continue;
        // The callback receives the name and the value. Both are copies released after each step,
        // so assigning to the value argument does not change the member.
        RValue call[2];
        call[0].InitUndefined();
        call[0].SetString(Variable_GetSlotName(o, e.slot));
        call[1].CopyInit(*e.value);
        RValue out;
        out.InitUndefined();
        Method_CallWithOther(self, other, &out, callee, 2, call);
        out.Release();
        call[0].Release();
        call[1].Release();
    }
    GC_PopLocalRoots(1);
    callee.Release();
}

QF_BUILTIN(F_VariableGetHash) {
    const char* name = Arg_GetString(args, 0);
    // The hash is simply the slot number, and a new name is added so that the number can be used
    // for a later store. The one special name gives -1, which the from_hash built-ins treat as no
    // slot.
    Result_Number(result, std::strcmp(name, "@@Dispose@@") == 0 ? -1.0 : Var_Slot(name, true));
}

QF_BUILTIN(F_StaticGet) {
    ZDObjectBase* statics = nullptr;
    // Instances do not take this branch and are read as a number below.
    if (args[0].Kind() == VALUE_OBJECT && args[0].pObject && !Var_IsInstance(args[0].pObject)) {
        ZDObjectBase* o = args[0].pObject;
        // Both the class name and the kind are checked before the cast to CScriptRef. A method
        // answers with the statics of its function, other objects with their prototype.
        if (o->m_pClassName && std::strcmp(o->m_pClassName, "method") == 0 && o->ObjectKind() == OBJECT_KIND_METHOD)
            statics = static_cast<CScriptRef*>(o)->m_pStatics;
        else
            statics = o->m_pPrototype;
    } else {
        const int id = Arg_GetInt32(args, 0);
        // Just script numbers have statics to give; a built-in's number leaves result untouched.
        if (id >= FUNCTION_ID_SCRIPT_BASE) {
            RValue method;
            method.InitUndefined();
            if (Method_FromFunctionId(id, &method) && method.Kind() == VALUE_OBJECT)
                statics = static_cast<CScriptRef*>(method.pObject)->m_pStatics;
            method.Release();
        }
    }
    if (statics) {
        result.Release();
        result.InitObject(statics);
    }
}
QF_BUILTIN(F_StaticSet) {
    ZDObjectBase* s = Arg_GetStruct(args, 0);
    ZDObjectBase* t = Arg_GetStruct(args, 1);
    if (!s) return;
    // The new chain is walked before it is set. If t is s itself or already leads to s, linking
    // them would close a ring, and the prototype walks in this code would not end.
    for (ZDObjectBase* p = t; p; p = p->m_pPrototype)
        if (p == s) {
            Error_Report("static_set :: infinite loop detected, unable to set");
            return;
        }
    s->SetPrototype(t);
}

QF_BUILTIN(F_AlarmGet) {
    // The null test inside Var_IsInstance also covers a call without a self.
    if (!Var_IsInstance(Var_AsObject(self))) {
        Error_Report("alarm_get() can only be called from an instance\n");
        return;
    }
    Result_Number(result, self->GetAlarm(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AlarmSet) {
    // Checked in the same way as in F_AlarmGet, before self is used as an instance.
    if (!Var_IsInstance(Var_AsObject(self))) {
        Error_Report("alarm_set() can only be called from an instance\n");
        return;
    }
    self->SetAlarm(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// ---- The deep copy

struct CloneRun {
    // Each memo value holds its clone until Clone_EndRun releases it, whereas the pointers in the
    // two containers below hold nothing.
    std::unordered_map<const void*, RValue> memo;          // source payload or object -> clone
    std::unordered_map<const void*, ZDObjectBase*> copies; // source object -> copy (for rebinding)
    // Filled by the second pass; a container already in it is not entered again, which ends the
    // walk on cyclic data.
    std::unordered_set<const void*> visited;
};

// Declared ahead because Clone_Members and Clone_Value call each other.
void Clone_Value(CloneRun& run, RValue& result, const RValue& source, int depth);

void Clone_Members(CloneRun& run, ZDObjectBase* target, ZDObjectBase* source, int depth) {
    if (!source->m_pMembers) return;
    // The cells are listed first and cloned afterwards, so the deep recursion does not run inside
    // the map's own walk.
    std::vector<std::pair<std::int32_t, RValue*>> members;
    source->m_pMembers->ForEach([&](std::int32_t slot, RValue* cell) { members.emplace_back(slot, cell); });
    for (auto& m : members) {
        if (m.second->Kind() == VALUE_UNSET) continue;
        RValue copy;
        copy.InitUndefined();
        // Members sit one level below their owner, hence depth - 1. An owner at depth 0 has its
        // members handled at -1, where values are shared.
        Clone_Value(run, copy, *m.second, depth - 1);
        target->SetVariable(m.first, ARRAY_INDEX_NONE, &copy);
        copy.Release();
    }
}

void Clone_Value(CloneRun& run, RValue& result, const RValue& source, int depth) {
    // Arrays and objects are identified by address; other kinds have no key and are not
    // remembered.
    const void* key = source.Kind() == VALUE_ARRAY    ? static_cast<const void*>(source.pArray)
                      : source.Kind() == VALUE_OBJECT ? static_cast<const void*>(source.pObject)
                                                      : nullptr;
    // This comes before the depth test, so something already cloned is reused at any depth. Two
    // references to one array in the source become two references to one copy.
    if (key) {
        auto hit = run.memo.find(key);
        if (hit != run.memo.end()) {
            Result_Copy(result, hit->second);
            return;
        }
    }
    // Below the depth limit the source value itself is shared. With depth 0 a struct is copied but
    // a struct inside it is the same object in both; with depth 1 the inner one is copied too.
    if (depth < 0) {
        Result_Copy(result, source);
        return;
    }
    switch (source.Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            Result_Copy(result, source);
            return;
        case VALUE_ARRAY: {
            ArrayPayload* copy = Array_NewValue(result);
            if (!source.pArray) return;
            // The copy is remembered before its elements are cloned, so an array that contains
            // itself finds its copy and the recursion ends.
            run.memo[key].CopyInit(result);
            GC_PushLocalRoot(copy->HolderObject());
            // Going from the last element down gives the new array its full length at the first
            // store.
            for (int i = source.pArray->length - 1; i >= 0; --i) {
                RValue element;
                element.InitUndefined();
                Clone_Value(run, element, source.pArray->items[i], depth - 1);
                Array_StoreElement(result, element, nullptr, i);
                element.Release();
            }
            GC_PopLocalRoots(1);
            return;
        }
        case VALUE_OBJECT: {
            ZDObjectBase* o = source.pObject;
            if (!o) {
                Error_Report("variable_clone(): Trying to clone variable of object type but object pointer is null");
                return;
            }
            ZDObjectBase* copy = nullptr;
            switch (o->ObjectKind()) {
                case OBJECT_KIND_STRUCT:
                    copy = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
                    // The copy shares prototype and class name with the source, so it still
                    // matches the same constructors in is_instanceof.
                    copy->SetPrototype(o->m_pPrototype);
                    copy->m_pClassName = o->m_pClassName;
                    break;
                case OBJECT_KIND_METHOD: {
                    auto* src = static_cast<CScriptRef*>(o);
                    CScriptRef* m = ScriptRef_Copy(src);
                    ZDObjectBase* bound = src->m_boundSelf.Kind() == VALUE_OBJECT ? src->m_boundSelf.pObject : nullptr;
                    // The method copy keeps its original owner for now. The owner may not be
                    // copied yet, so Clone_FixupElement redirects it in the second pass.
                    ScriptRef_SetBoundSelf(m, bound);
                    copy = m;
                    break;
                }
                // A static structure is reported and then shared, not copied. Object kinds without
                // a case of their own are shared as well, with a console message.
                case OBJECT_KIND_PROTOTYPE:
                    Error_Report("variable_clone(): Unable to clone a static structure");
                    Result_Copy(result, source);
                    return;
                default:
                    g_OutputConsole->Output("variable_clone(): Trying to clone unsupported object type - object will "
                                            "only be shallow copied\n");
                    Result_Copy(result, source);
                    return;
            }
            result.Release();
            result.InitObject(copy);
            // Memo and copies are filled before the members are visited, so a member pointing back
            // to its owner finds the copy.
            run.memo[key].CopyInit(result);
            run.copies[o] = copy;
            GC_PushLocalRoot(copy);
            // The depth is passed on unchanged because Clone_Members takes off the level itself.
            Clone_Members(run, copy, o, depth);
            GC_PopLocalRoots(1);
            return;
        }
        case VALUE_UNSET:
            Error_Report("variable_clone :: argument is unset");
            return;
        default:
            return; // vectors, matrices, accessors, null and iterators produce nothing
    }
}

void Clone_FixupElement(CloneRun& run, RValue& v, int depth);

void Clone_Fixup(CloneRun& run, RValue& v, int depth) {
    // Stopping at 0 matches the first pass: the contents of a container cloned at depth 0 are
    // shared with the source, and rebinding a method there would alter the source.
    if (depth <= 0) return;
    if (v.Kind() == VALUE_ARRAY) {
        if (!v.pArray) {
            Error_Report("Fixup_Scriptrefs: NULL array pointer");
            return;
        }
        // insert tells whether the address is new; a container met a second time is left at once.
        if (!run.visited.insert(v.pArray).second) return;
        for (int i = v.pArray->length - 1; i >= 0; --i) Clone_FixupElement(run, v.pArray->items[i], depth);
    } else if (v.Kind() == VALUE_OBJECT) {
        if (!v.pObject) {
            Error_Report("Fixup_Scriptrefs: NULL object pointer");
            return;
        }
        if (!run.visited.insert(v.pObject).second) return;
        if (v.pObject->m_pMembers)
            v.pObject->m_pMembers->ForEach([&](std::int32_t, RValue* cell) { Clone_FixupElement(run, *cell, depth); });
    }
}

void Clone_FixupElement(CloneRun& run, RValue& v, int depth) {
    if (v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_METHOD) {
        auto* m = static_cast<CScriptRef*>(v.pObject);
        run.visited.insert(m);
        if (m->m_boundSelf.Kind() == VALUE_OBJECT) {
            // Takes struct A with a method bound to A: the copied method still points to A, copies
            // leads from A to its copy, and the method is bound to that. An owner that was not
            // copied has no entry, so the method keeps it.
            auto hit = run.copies.find(m->m_boundSelf.pObject);
            if (hit != run.copies.end()) ScriptRef_SetBoundSelf(m, hit->second);
        }
        // The members of the method object itself are not searched.
        return;
    }
    Clone_Fixup(run, v, depth - 1);
}

void Clone_EndRun(CloneRun& run) {
    // Gives up the memo's holds on the clones. The maps copies and visited are left as they are
    // because the second pass needs them.
    for (auto& entry : run.memo) entry.second.Release();
    run.memo.clear();
}

QF_BUILTIN(F_VariableClone) {
    int depth = argc < 2 ? 128 : Arg_GetInt32(args, 1);
    // Variable_CloneValue turns the depth into an unsigned size, so a negative number is raised to
    // 0 first. Without an argument the depth is 128.
    if (depth < 0) depth = 0;
    Variable_CloneValue(result, args[0], depth);
}
} // namespace

bool MemberMap_Remove(MemberMap* map, std::int32_t slot) {
    if (!map || map->capacity == 0) return false;
    const std::uint32_t hash = MemberMap::HashSlot(slot);
    // Linear probing: an entry lies at its home place, hash & mask, or at the next free one after
    // it, wrapping at the end of the table.
    std::uint32_t index = hash & map->mask;
    for (std::uint32_t distance = 0;; ++distance) {
        const MemberEntry& e = map->entries[index];
        // Chains have no gaps, so an empty place proves that the slot is absent.
        if (e.hash == 0) return false;
        if (e.hash == hash && e.slot == slot) break;
        // The right side is how far the entry met lies from its home; with 8 places, home 7 and
        // index 1 give (8 + 1 - 7) & 7 = 2. A search already further out than that would have
        // found its slot earlier, so it stops.
        if (distance > ((map->capacity + index - (e.hash & map->mask)) & map->mask)) return false;
        index = (index + 1) & map->mask;
    }
    // Move each following entry that is away from its home back by one place.
    for (;;) {
        const std::uint32_t next = (index + 1) & map->mask;
        MemberEntry& n = map->entries[next];
        // Example with 8 places: entries at 3 and 4 both have home 3, and the one at 5 has home 5.
        // Removing the first moves the entry from 4 to 3, stops at 5 and clears 4. Without the
        // move, the gap at 3 would hide the second entry.
        if (n.hash == 0 || (n.hash & map->mask) == next) break;
        map->entries[index] = n;
        index = next;
    }
    // The last place vacated is emptied, with hash 0 as the mark that searches stop at.
    map->entries[index] = MemberEntry{nullptr, 0, 0};
    --map->used;
    return true;
}

void Variable_CloneValue(RValue& result, const RValue& source, int depth) {
    CloneRun run;
    // Room for a chain of the full depth is set aside, so depth must not be negative here.
    run.memo.reserve(static_cast<std::size_t>(depth) + 1);
    Clone_Value(run, result, source, depth);
    // The memo goes before the second pass, which works from result and copies and does not need
    // it.
    Clone_EndRun(run);
    Clone_Fixup(run, result, depth);
}

void ZDObjectBase_CloneMembers(ZDObjectBase* target, ZDObjectBase* source, int depth) {
    if (!target || !source) return;
    CloneRun run;
    // Methods bound to source will be rebound to target, although target was made by the caller
    // and not by Clone_Value.
    run.copies[source] = target;
    if (source->m_pMembers) {
        std::vector<std::pair<std::int32_t, RValue*>> members;
        source->m_pMembers->ForEach([&](std::int32_t slot, RValue* cell) { members.emplace_back(slot, cell); });
        for (auto& m : members) {
            RValue copy;
            copy.InitUndefined();
            // The depth is passed in full, not less one as in Clone_Members, so at depth 0 a
            // struct held by a member is itself copied.
            Clone_Value(run, copy, *m.second, depth);
            target->SetVariable(m.first, ARRAY_INDEX_NONE, &copy);
            copy.Release();
        }
    }
    Clone_EndRun(run);
    RValue t;
    // The target is wrapped in a value so that the second pass can start from it like from any
    // clone.
    t.InitObject(target);
    Clone_Fixup(run, t, depth);
}

void Function_Variable_Register() {
    Function_Add("alarm_set", &F_AlarmSet, 2, false);
    Function_Add("alarm_get", &F_AlarmGet, 1, false);
    Function_Add("variable_global_exists", &F_VariableGlobalExists, 1, false);
    Function_Add("variable_global_get", &F_VariableGlobalGet, 1, false);
    Function_Add("variable_global_set", &F_VariableGlobalSet, 2, false);
    // The variable_instance, variable_struct and struct names share the same functions, so a
    // change to one of these handlers shows under all of its names.
    Function_Add("variable_instance_exists", &F_StructExists, 2, false);
    Function_Add("variable_instance_get", &F_StructGet, 2, false);
    Function_Add("variable_instance_set", &F_StructSet, 3, false);
    Function_Add("variable_instance_get_names", &F_StructGetNames, 1, false);
    Function_Add("variable_instance_names_count", &F_StructNamesCount, 1, false);
    Function_Add("variable_struct_exists", &F_StructExists, 2, false);
    Function_Add("variable_struct_get", &F_StructGet, 2, false);
    Function_Add("variable_struct_set", &F_StructSet, 3, false);
    Function_Add("variable_struct_set_pre", &F_StructSetPre, 3, false);
    Function_Add("variable_struct_set_post", &F_StructSetPost, 3, false);
    Function_Add("variable_struct_get_names", &F_StructGetNames, 1, false);
    Function_Add("variable_struct_names_count", &F_StructNamesCount, 1, false);
    Function_Add("variable_struct_remove", &F_StructRemove, 2, false);
    // The depth argument is optional, hence -1 for the argument count.
    Function_Add("variable_clone", &F_VariableClone, -1, false);
    Function_Add("variable_get_hash", &F_VariableGetHash, 1, false);
    Function_Add("struct_exists", &F_StructExists, 2, false);
    Function_Add("struct_exists_from_hash", &F_StructExistsFromHash, 2, false);
    Function_Add("struct_get", &F_StructGet, 2, false);
    Function_Add("struct_get_from_hash", &F_StructGetFromHash, 2, false);
    Function_Add("struct_set", &F_StructSet, 3, false);
    Function_Add("struct_set_from_hash", &F_StructSetFromHash, 3, false);
    Function_Add("struct_get_names", &F_StructGetNames, 1, false);
    Function_Add("struct_names_count", &F_StructNamesCount, 1, false);
    Function_Add("struct_remove", &F_StructRemove, 2, false);
    Function_Add("struct_remove_from_hash", &F_StructRemoveFromHash, 2, false);
    Function_Add("struct_foreach", &F_StructForeach, 2, false);
    Function_Add("static_get", &F_StaticGet, 1, false);
    Function_Add("static_set", &F_StaticSet, 2, false);
}

// The script object model: prototypes, property hooks and the conversions to primitives.
//
// Sections:
//   (top)                                local helpers
//   Prototypes and "Function" objects    the root prototype, default hooks, function objects
//   Property access                      get-own-property, can-put, put, has-property, delete
//   Conversions                          to primitive, number, string; "Array" and "Arguments"
//   The default toString texts           the texts of structs, methods and instances
#include "Files/Code/JSObject.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// The three attribute bits as one mask. Object_PutProperty gives a new member all of them, and
// Object_DefineProperty uses the mask to drop any other flag bits before it compares or stores.
constexpr std::uint32_t ATTR_ALL = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// Keeps an object on the collector's local-root stack for a scope.
struct JSRootScope {
    // The stack is popped by count and not by object, so whatever is pushed inside the scope must
    // be popped again before the scope ends.
    explicit JSRootScope(ZDObjectBase* object) { GC_PushLocalRoot(object); }
    ~JSRootScope() { GC_PopLocalRoots(1); }
    // A copy would pop a second root for a single push, so copying is ruled out.
    JSRootScope(const JSRootScope&) = delete;
    JSRootScope& operator=(const JSRootScope&) = delete;
};

// A plain cast with no check: the object need not be an instance. It lets structs and methods
// travel as `self` and `other`, and the receiving built-in casts them back.
CInstance* JSAsInst(ZDObjectBase* object) {
    return reinterpret_cast<CInstance*>(object);
}

// VALUE_UNSET is not a primitive here, so callers that must accept "no value" test for it
// separately.
bool IsPrimitiveKind(std::uint32_t kind) {
    switch (kind) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
        case VALUE_REF:
            return true;
        default:
            return false;
    }
}

// An accessor is an object value whose object has the accessor kind. It must be told apart from
// data before a value is read, written or compared, because its getter or setter has to run
// instead.
bool IsAccessor(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_ACCESSOR;
}

// Compares the text of the class name and not its address. An object without a class name matches
// nothing; `object` itself must not be null.
bool IsClass(const ZDObjectBase* object, const char* name) {
    return object->m_pClassName && std::strcmp(object->m_pClassName, name) == 0;
}

// Both classes keep their elements in a separate holder object, see ElementHolder, so digit names
// need their own path.
bool IsArrayLike(const ZDObjectBase* object) {
    return IsClass(object, "Array") || IsClass(object, "Arguments");
}

// A name of decimal digits only (at least one); its value (saturated) in *index.
bool DigitsOnly(const char* name, std::int64_t* index) {
    // On false, *index is left as it was, which is why callers set it to 0 first. "007" gives 7;
    // "-1" and "1.5" are refused.
    if (!name || !*name) return false;
    std::int64_t n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        // Once n reaches 2^40, further digits are checked but no longer added, so n cannot
        // overflow. The saturated value is still far above INT32_MAX and fails every 32-bit bound
        // it is tested against.
        if (n < (std::int64_t{1} << 40)) n = n * 10 + (*p - '0');
    }
    *index = n;
    return true;
}

// Slot 1 of an array-like object refers to the object whose slots are the elements. Returns null
// when the slot is missing or holds no object, so callers must test the result.
ZDObjectBase* ElementHolder(ZDObjectBase* object) {
    RValue* cell = object->FindSlot(1);
    return cell && cell->Kind() == VALUE_OBJECT ? cell->pObject : nullptr;
}

void Hook_Delete(ZDObjectBase* object, RValue* out, const char* name, bool strict) {
    Object_DeleteProperty(object, out, name, strict);
}

// Adapts Object_DefineProperty to the hook signature. DefineThroughChain also compares against
// this function's address to recognise the default hook.
void Hook_Define(ZDObjectBase* object, const char* name, RValue* value, std::uint32_t strict) {
    Object_DefineProperty(object, name, *value, strict != 0);
}

// The own property through the first get hook of the chain; unset when none.
void GetOwn(ZDObjectBase* object, RValue* out, const char* name) {
    Object_GetPropertyByName(object, out, name);
}

// Defines through the first define hook of the chain (the default when none or ours).
void DefineThroughChain(ZDObjectBase* object, const char* name, const RValue& value) {
    // Walks from the object towards the root. A foreign hook found on a prototype still receives
    // the original object, so the property lands there and not on the prototype.
    for (ZDObjectBase* o = object; o; o = o->m_pPrototype) {
        if (o->m_defineOwnProperty && o->m_defineOwnProperty != Hook_Define) {
            RValue copy = value;
            o->m_defineOwnProperty(object, name, &copy, 0);
            return;
        }
        // The default hook ends the search: a foreign hook further up the chain is not asked.
        if (o->m_defineOwnProperty) break;
    }
    Object_DefineProperty(object, name, value, false);
}

// Reads a property whose accessor (if any) is resolved with `self`; out is a counted value.
void ResolveWith(ZDObjectBase* self, RValue* out, const RValue& found) {
    if (IsAccessor(found)) {
        // Gives out a valid value before the getter runs.
        out->InitUndefined();
        Accessor_InvokeGetter(JSAsInst(self), out, found);
        return;
    }
    // `found` may be a bitwise copy of a cell, as Object_GetOwnPropertyDefault makes it, so the
    // caller gets a counted copy of its own.
    out->CopyInit(found);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Prototypes and "Function" objects

void Object_SetDefaultHooks(ZDObjectBase* object) {
    // Lookups use the first object in the chain that has a hook, so an object with these set
    // answers for itself and no longer depends on its prototype's hooks.
    object->m_getOwnProperty = Object_GetOwnPropertyDefault;
    object->m_deleteProperty = Hook_Delete;
    object->m_defineOwnProperty = Hook_Define;
}

void Prototype_AddToString(ZDObjectBase* prototype, BuiltinFunction function) {
    // Creating the function object allocates, and a collection at that point could free a
    // prototype that nothing else refers to yet.
    GC_PushLocalRoot(prototype);
    CScriptRef* toString = FunctionObject_Create(function, 0, false);
    prototype->SetSlotObject(Variable_FindOrAddSlot(prototype, "toString"), toString, 6);
    GC_PopLocalRoots(1);
}

// Turns an existing object into the prototype of structs. Structs below it find
// Struct_DefaultToString through the chain unless they carry a "toString" of their own.
void StructPrototype_Prepare(ZDObjectBase* prototype) {
    if (g_GlobalObject) GC_WriteBarrier(g_GlobalObject, prototype);
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_pClassName = "struct";
    Object_SetDefaultHooks(prototype);
    Prototype_AddToString(prototype, Struct_DefaultToString);
}

// Overwrites out without releasing it, so a caller with a live value must release that first, as
// FunctionObject_ConstructStruct does.
void StructPrototype_Init(RValue* out) {
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    out->InitObject(object);
    // The object is held as a local root until the prototype is set, since the collector need not
    // know about out.
    GC_PushLocalRoot(object);
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_pClassName = "struct";
    Object_SetDefaultHooks(object);
    object->SetPrototype(ObjectServices_RootPrototype());
    GC_PopLocalRoots(1);
}

// Wraps a native function as a script method object. The local root is dropped before returning,
// so the caller must store or root the result before anything else can trigger a collection.
CScriptRef* FunctionObject_Create(BuiltinFunction function, int argc, bool constructor) {
    RValue value;
    RValue_InitEmptyMethod(&value);
    auto* f = static_cast<CScriptRef*>(value.pObject);
    GC_PushLocalRoot(f);
    f->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    f->m_pClassName = "Function";
    Object_SetDefaultHooks(f);
    f->m_pNativeFunction = function;
    // The two extra pointers hold the callbacks that FunctionObject_ConstructCallback and
    // FunctionObject_HasInstanceCallback read back. A null first pointer marks a function that
    // cannot be used as a constructor.
    f->m_pExtra[0] = constructor ? reinterpret_cast<void*>(FunctionObject_ConstructStruct) : nullptr;
    f->m_pExtra[1] = reinterpret_cast<void*>(FunctionObject_HasInstance);
    f->SetMemberReal("length", argc, 0);
    GC_PopLocalRoots(1);
    return f;
}

// Null means "not constructible": no object, an object that is not a method, or a method created
// with `constructor` false. The kind must be checked before the cast, as only a CScriptRef has the
// extra pointers.
FunctionConstructCallback FunctionObject_ConstructCallback(ZDObjectBase* function) {
    if (!function || function->ObjectKind() != OBJECT_KIND_METHOD) return nullptr;
    return reinterpret_cast<FunctionConstructCallback>(static_cast<CScriptRef*>(function)->m_pExtra[0]);
}

FunctionHasInstanceCallback FunctionObject_HasInstanceCallback(ZDObjectBase* function) {
    if (!function || function->ObjectKind() != OBJECT_KIND_METHOD) return nullptr;
    return reinterpret_cast<FunctionHasInstanceCallback>(static_cast<CScriptRef*>(function)->m_pExtra[1]);
}

void FunctionObject_ConstructStruct(RValue* result, ZDObjectBase*, CInstance*, int, RValue*) {
    // StructPrototype_Init writes over the result, so the old value has to be released here.
    result->Release();
    StructPrototype_Init(result);
}

// Returns 1 for an instance, 0 for none and 2 when slot 0 of the function holds no prototype
// object. The value is tested first, so a primitive gives 0 even for a function without a
// prototype.
int FunctionObject_HasInstance(ZDObjectBase* function, const RValue& value) {
    if (value.Kind() != VALUE_OBJECT || !value.pObject) return 0;
    RValue* prototype = function->FindSlot(0);
    if (!prototype || prototype->Kind() != VALUE_OBJECT || !prototype->pObject) return 2;
    // Starts at the value's prototype and not at the value: the function's prototype object does
    // not count as an instance merely by being that object.
    for (ZDObjectBase* o = value.pObject->m_pPrototype; o; o = o->m_pPrototype)
        if (o == prototype->pObject) return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Property access

void Object_GetOwnPropertyDefault(ZDObjectBase* object, RValue* out, const char* name) {
    out->InitUnset();
    // An object without members returns here, before the name is resolved to a slot.
    if (!object->m_pMembers) return;
    RValue* cell = object->FindSlot(Variable_FindOrAddSlot(object, name));
    // The whole cell is copied bit by bit, flags included, and no reference is taken. Callers read
    // the attributes from these flags, so the copy must not lose them.
    if (cell) std::memcpy(static_cast<void*>(out), cell, sizeof(RValue));
}

// Only the first hook in the chain is asked, and it is asked about `object`, not about the
// prototype that carries the hook. An unset result therefore means "not an own property";
// Object_GetPropertyFromChain does the search through the prototypes.
void Object_GetPropertyByName(ZDObjectBase* object, RValue* out, const char* name) {
    out->InitUnset();
    for (ZDObjectBase* o = object; o; o = o->m_pPrototype)
        if (o->m_getOwnProperty) {
            o->m_getOwnProperty(object, out, name);
            return;
        }
}

std::uint32_t Object_GetPropertyFromChain(ZDObjectBase* object, RValue* out, const char* name) {
    out->InitUnset();
    for (ZDObjectBase* o = object; o; o = o->m_pPrototype) {
        Object_GetPropertyByName(o, out, name);
        // Only unset continues the search. An own property that holds undefined hides one of the
        // same name further up.
        if (out->Kind() != VALUE_UNSET) break;
    }
    return out->Kind();
}

void Object_GetValueResolved(ZDObjectBase* object, RValue* out, const char* name) {
    RValue found;
    Object_GetPropertyFromChain(object, &found, name);
    // A getter found on a prototype runs with the object that was asked as its self, so an
    // inherited getter reads the members of the derived object.
    ResolveWith(object, out, found);
}

bool Object_HasProperty(ZDObjectBase* object, const char* name) {
    RValue found;
    // Presence is judged by kind alone: a member holding undefined counts as present, and no
    // getter is run.
    return Object_GetPropertyFromChain(object, &found, name) != VALUE_UNSET;
}

bool Object_CanPut(ZDObjectBase* object, const char* name) {
    RValue own;
    GetOwn(object, &own, name);
    std::uint32_t kind = own.Kind();
    if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED) {
        if (object->m_pPrototype) {
            RValue inherited;
            Object_GetPropertyFromChain(object->m_pPrototype, &inherited, name);
            // An inherited data property decides through its own writable bit: a read-only value
            // on the prototype cannot be shadowed by assigning to the object.
            if (inherited.Kind() != VALUE_UNSET && !IsAccessor(inherited))
                return (inherited.flags & VALUE_FLAG_WRITABLE) != 0;
        }
        return object->IsExtensible();
    }
    if (IsAccessor(own)) {
        // Slot 1 of an accessor is its setter. Without one the property can be read but not
        // assigned.
        RValue* setter = own.pObject->FindSlot(1);
        return setter && setter->Kind() != VALUE_UNDEFINED && setter->Kind() != VALUE_UNSET;
    }
    return (own.flags & VALUE_FLAG_WRITABLE) != 0;
}

void Object_PutProperty(ZDObjectBase* object, const RValue& value, const char* name, bool strict) {
    if (!Object_CanPut(object, name)) {
        // Outside strict mode a refused assignment is dropped without a report.
        if (strict) Error_Report("NoMessage");
        return;
    }
    RValue own;
    GetOwn(object, &own, name);
    if (own.Kind() == VALUE_UNSET || IsAccessor(own)) {
        RValue found;
        // The object has no plain value of its own here, so the chain is searched for a setter. It
        // must run in place of creating a member, and it receives the original object.
        Object_GetPropertyFromChain(object, &found, name);
        if (IsAccessor(found)) {
            Accessor_InvokeSetter(JSAsInst(object), value, found);
            return;
        }
        RValue member = value;
        // A property born from an assignment is writable, enumerable and configurable, whatever
        // flags the assigned value carried.
        member.flags = ATTR_ALL;
        DefineThroughChain(object, name, member);
        return;
    }
    RValue member = value;
    // An assignment changes the value and not the attributes. With the old flags copied over,
    // Object_DefineProperty sees equal bits and has no attribute change to refuse.
    member.flags = own.flags;
    if (IsClass(object, "Array"))
        ArrayObject_PutProperty(object, member, name);
    else if (IsClass(object, "Arguments"))
        ArgumentsObject_PutProperty(object, member, name);
    else
        DefineThroughChain(object, name, member);
}

// Returns 1 when the property now stands as asked. A refusal returns 0, or 2 when throwFlag is
// set; this function does not raise the error itself.
int Object_DefineProperty(ZDObjectBase* object, const char* name, const RValue& value, bool throwFlag) {
    JSRootScope root(object);
    const int refused = throwFlag ? 2 : 0;
    RValue current;
    GetOwn(object, &current, name);
    const std::uint32_t newBits = value.flags & ATTR_ALL;
    if (current.Kind() == VALUE_UNSET) {
        // A new name needs an extensible object; properties that already exist can still be
        // changed on one that is not.
        if (!object->IsExtensible()) return refused;
        RValue* cell = object->FindOrAddSlot(Variable_FindOrAddSlot(object, name));
        *cell = value;
        // Set after the value, so that only the three attribute bits of the new definition remain
        // in the cell.
        cell->flags = newBits;
        return 1;
    }
    const std::uint32_t curBits = current.flags & ATTR_ALL;
    // Nothing to change counts as success, even for a fixed property. This must come before the
    // refusals below.
    if (value.Kind() == VALUE_UNSET || (PropertyValue_SameValue(current, value) && curBits == newBits)) return 1;
    std::uint32_t bits = newBits;
    const bool curConfigurable = (curBits & VALUE_FLAG_CONFIGURABLE) != 0;
    if (!curConfigurable) {
        // A non-configurable property can gain neither the configurable nor the enumerable bit;
        // otherwise a later definition could undo the protection.
        if (newBits & VALUE_FLAG_CONFIGURABLE) return refused;
        if ((newBits & VALUE_FLAG_ENUMERABLE) && !(curBits & VALUE_FLAG_ENUMERABLE)) return refused;
    }
    const bool curAccessor = IsAccessor(current), newAccessor = IsAccessor(value);
    if (curAccessor != newAccessor) {
        if (!curConfigurable) return refused;
        // When data turns into an accessor or back, enumerable and configurable bits that the
        // property lacked are not added. With current bits writable + configurable and all three
        // requested, the mask is enumerable alone, so writable + configurable is stored.
        bits &= ~((VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE) & ~curBits);
    } else if (curAccessor) {
        Error_Report("these are both accessors i guess??");
    } else if (!curConfigurable && !(curBits & VALUE_FLAG_WRITABLE) &&
               ((newBits & VALUE_FLAG_WRITABLE) || !PropertyValue_SameValue(current, value))) {
        // A fixed read-only property keeps its value and cannot turn writable. The same value with
        // fewer bits passes: going from enumerable to no bits at all is stored.
        return refused;
    }
    // A negative slot means that the get hook found a value under a name with no slot of its own
    // on the object. It is then stored by name.
    int slot = Variable_FindSlot(object, name);
    if (slot < 0) {
        object->SetMemberValue(name, &value, bits);
    } else {
        RValue* cell = object->FindOrAddSlot(slot);
        *cell = value;
        cell->flags = bits;
    }
    return 1;
}

void Object_DeleteProperty(ZDObjectBase* object, RValue* out, const char* name, bool strict) {
    std::int64_t index = 0;
    if (DigitsOnly(name, &index) && IsArrayLike(object)) {
        ZDObjectBase* holder = ElementHolder(object);
        // An index outside the holder's slots, or an array without a holder, reports false,
        // whereas a missing named member further down reports true.
        if (!holder || index >= holder->m_slotCountHint) {
            out->InitBool(false);
            return;
        }
        RValue* element = holder->FindSlot(static_cast<std::int32_t>(index));
        if (element) {
            element->Release();
            // The element becomes undefined and the slot count stays, so later elements do not
            // move: deleting "1" from [a, b, c] leaves [a, undefined, c].
            element->InitUndefined();
        }
        out->InitBool(true);
        return;
    }
    int slot = Variable_FindSlot(object, name);
    RValue* cell = slot >= 0 ? object->FindSlot(slot) : nullptr;
    // Deleting something that does not exist succeeds. A member deleted before still has its cell,
    // marked unset, and lands here as well.
    if (!cell || cell->Kind() == VALUE_UNSET) {
        out->InitBool(true);
        return;
    }
    if (cell->flags & VALUE_FLAG_CONFIGURABLE) {
        cell->Release();
        // The cell stays in place but reads as absent, since every lookup here takes unset to mean
        // "no property".
        cell->InitUnset();
        out->InitBool(true);
        return;
    }
    // Strict only adds the report; the answer is false either way and the member is kept.
    if (strict) Error_Report("Trying to delete a non-configurable variable in a strict mode script.");
    out->InitBool(false);
}

void ArrayObject_GetOwnProperty(ZDObjectBase* object, RValue* out, const char* name) {
    std::int64_t index = 0;
    // An empty name is taken as index 0, although DigitsOnly refuses one. A null name is not a
    // digit name and goes to the default lookup.
    const bool digits = name && !*name ? true : DigitsOnly(name, &index);
    ZDObjectBase* holder = ElementHolder(object);
    // An index past the end falls through to the ordinary named lookup.
    if (digits && holder && index < holder->m_slotCountHint) {
        out->InitUnset();
        if (RValue* element = holder->FindSlot(static_cast<std::int32_t>(index))) out->CopyInit(*element);
        return;
    }
    Object_GetOwnPropertyDefault(object, out, name);
}

void ArrayObject_PutProperty(ZDObjectBase* object, const RValue& value, const char* name) {
    std::int64_t index = 0;
    // Names such as "length" are defined like those of any object; a digit name is dropped whether
    // or not it lies within the array.
    if (!DigitsOnly(name, &index)) DefineThroughChain(object, name, value);
    // A valid index stores nothing: array objects are read-only through names.
}

void ArgumentsObject_PutProperty(ZDObjectBase* object, const RValue& value, const char* name) {
    std::int64_t index = 0;
    // Slots are 32-bit, so "2147483647" is still an element while "2147483648" becomes an ordinary
    // named property. The saturation in DigitsOnly keeps longer digit strings on the named side.
    if (!DigitsOnly(name, &index) || index > INT32_MAX) {
        DefineThroughChain(object, name, value);
        return;
    }
    ZDObjectBase* holder = ElementHolder(object);
    if (!holder) return;
    // Adding a slot can allocate, so the holder is kept alive meanwhile.
    JSRootScope root(holder);
    RValue* cell = holder->FindOrAddSlot(static_cast<std::int32_t>(index));
    *cell = value;
}

// Returns whether the read was handled. On false, out has not been written.
bool JS_GetIndexed(const RValue& object, const RValue& key, RValue* out) {
    if (object.Kind() != VALUE_OBJECT || !object.pObject) return false;
    ZDObjectBase* o = object.pObject;
    if (IsClass(o, "Array")) {
        // Array reads are always handled: an undefined key, a negative index or one past the end
        // leaves this undefined in out.
        out->InitUndefined();
        if (key.Kind() == VALUE_UNDEFINED) return true;
        std::int32_t index = key.ToInt32();
        ZDObjectBase* holder = ElementHolder(o);
        if (holder && index >= 0 && index < holder->m_slotCountHint)
            if (RValue* element = holder->FindSlot(index)) out->CopyInit(*element);
        return true;
    }
    RValue text;
    text.InitUnset();
    // For other objects the key is turned into a member name, so 5 looks up "5". That may run a
    // script toString, and a failure there means the read is not handled.
    if (JS_ToString(&text, key) != 0) return false;
    RValue* member = o->FindMember(text.GetStringOrEmpty());
    // Released only after the lookup, because the name passed to it points into this string.
    text.Release();
    if (!member) return false;
    out->CopyInit(*member);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Conversions

bool JS_IsCallable(const RValue& value) {
    std::uint32_t kind = value.Kind();
    // Primitives and unset values are quietly not callable; only kinds that are neither these nor
    // objects are reported.
    if (IsPrimitiveKind(kind) || kind == VALUE_UNSET) return false;
    if (kind == VALUE_OBJECT) return value.pObject && value.pObject->ObjectKind() == OBJECT_KIND_METHOD;
    Error_Report("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
    return false;
}

// Returns 0 with a value in out, 1 when no primitive could be made and 2 when a called method
// raised. JS_ToNumber and JS_ToString pass these codes on.
int F_JS_ToPrimitive(RValue* out, const RValue& value, int hint) {
    std::uint32_t kind = value.Kind();
    if (IsPrimitiveKind(kind)) {
        out->CopyInit(value);
        return 0;
    }
    if (kind == VALUE_OBJECT && value.pObject) return JS_OrdinaryToPrimitive(value.pObject, out, hint);
    if (kind == VALUE_OBJECT) {
        out->InitNull();
        return 0;
    }
    Error_Report("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(kind));
    return 1;
}

int JS_OrdinaryToPrimitive(ZDObjectBase* object, RValue* out, int hint) {
    // The string hint tries toString and then valueOf. So does a "Date" object, unless the hint is
    // 0, 7 or 10. Everything else tries valueOf alone.
    const bool twoNames = hint == VALUE_STRING || (!(hint == 0 || hint == 7 || hint == 10) && IsClass(object, "Date"));
    static const char* const kStringFirst[] = {"toString", "valueOf"};
    static const char* const kValueOnly[] = {"valueOf"};
    const char* const* names = twoNames ? kStringFirst : kValueOnly;
    const int count = twoNames ? 2 : 1;
    JSRootScope root(object);
    for (int i = 0; i < count; ++i) {
        RValue function;
        Object_GetValueResolved(object, &function, names[i]);
        std::uint32_t kind = function.Kind();
        if (kind == VALUE_OBJECT && function.pObject && function.pObject->ObjectKind() == OBJECT_KIND_METHOD) {
            auto* method = static_cast<CScriptRef*>(function.pObject);
            // A method bound to an object runs with that object as self; an unbound one runs on
            // the object being converted. The converted object is passed as `other` in both cases.
            CInstance* self =
                method->m_boundSelf.Kind() == VALUE_OBJECT ? JSAsInst(method->m_boundSelf.pObject) : JSAsInst(object);
            RValue result;
            // Undefined is a primitive, so a method that leaves its result alone converts the
            // object to undefined.
            result.InitUndefined();
            int raised = ScriptRef_Invoke(self, JSAsInst(object), &result, method, 0, nullptr);
            function.Release();
            // A raised exception stops the conversion at once; the next name must not be tried.
            if (raised == 2) {
                result.Release();
                return 2;
            }
            if (IsPrimitiveKind(result.Kind())) {
                // The bits move to out together with their reference, so the local result must not
                // be released on this path.
                std::memcpy(static_cast<void*>(out), &result, sizeof(RValue));
                return 0;
            }
            // An object as result does not count: it is dropped and the next name is tried.
            result.Release();
            continue;
        }
        if (!IsPrimitiveKind(kind) && kind != VALUE_UNSET)
            Error_Report("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
        function.Release();
    }
    // With two names, running out of them is a failure. With valueOf alone the object becomes NaN
    // and the call succeeds, so a struct without valueOf converts to a NaN number.
    if (twoNames) return 1;
    out->InitNumber(std::numeric_limits<double>::quiet_NaN());
    // Replaces the library's NaN with a fixed bit pattern, the same one JSSetNaN writes.
    std::uint64_t nan = 0x7FFFFFFFFFFFFFFFull;
    std::memcpy(&out->val, &nan, sizeof nan);
    return 0;
}

namespace {
void JSSetNaN(RValue* out) {
    // Sets the kind; the payload is then overwritten with the NaN bits.
    out->InitNumber(0);
    std::uint64_t nan = 0x7FFFFFFFFFFFFFFFull;
    std::memcpy(&out->val, &nan, sizeof nan);
}

bool JSIsSpace(unsigned c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space: the ASCII spaces, no-break space, line and paragraph separators and the BOM.
const char* JSSkipSpace(const char* p) {
    for (;;) {
        // Plain char may be signed, in which case bytes such as 0xC2 would never compare equal.
        // The later bytes are read only after the earlier ones matched, so the scan does not pass
        // the terminator.
        auto c = static_cast<unsigned char>(*p);
        if (JSIsSpace(c)) {
            ++p;
        } else if (c == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0) {
            p += 2;
        } else if (c == 0xE2 && static_cast<unsigned char>(p[1]) == 0x80 &&
                   (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9)) {
            p += 3;
        } else if (c == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF) {
            p += 3;
        } else {
            return p;
        }
    }
}

void StringToNumber(RValue* out, const char* text, bool integer) {
    if (!text || !*text) {
        out->InitNumber(0);
        return;
    }
    const char* p = JSSkipSpace(text);
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        std::uint64_t n = 0;
        const char* q = p + 2;
        int digits = 0;
        for (;; ++q, ++digits) {
            char c = *q;
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) break;
            // Each hex digit shifts in four bits: "0x1F" gives 1, then 1 * 16 + 15 = 31.
            n = (n << 4) | static_cast<unsigned>(d);
        }
        // A bare "0x" is not a number, and neither is a hex number followed by anything but white
        // space.
        if (digits == 0) return JSSetNaN(out);
        if (*JSSkipSpace(q)) return JSSetNaN(out);
        // "0x7FFFFFFF" becomes the number 2147483647, while "0x80000000" becomes an int64 of
        // 2147483648. With `integer` set the result is int64 at any size.
        if (integer || n > static_cast<std::uint64_t>(INT32_MAX))
            out->InitInt64(static_cast<std::int64_t>(n));
        else
            out->InitNumber(static_cast<double>(n));
        return;
    }
    double value = 0;
    const char* rest = nullptr;
    if (std::strncmp(p, "+Infinity", 9) == 0) {
        value = HUGE_VAL, rest = p + 9;
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        value = -HUGE_VAL, rest = p + 9;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        value = HUGE_VAL, rest = p + 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* stop = nullptr;
        value = std::strtod(p, &stop);
        rest = stop;
        // A lone sign or point passes the first-character test, but strtod consumes nothing.
        if (stop == p) return JSSetNaN(out);
    } else {
        // Other first characters are refused before strtod sees them, as it would itself accept
        // spellings such as "inf".
        return JSSetNaN(out);
    }
    // Only white space may follow the number: "12 " gives 12, "12px" gives NaN.
    if (*JSSkipSpace(rest)) return JSSetNaN(out);
    out->InitNumber(value);
}
} // namespace

int JS_ToNumber(RValue* out, const RValue& value, bool integer) {
    switch (value.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            out->InitNumber(value.val);
            return 0;
        case VALUE_STRING:
            StringToNumber(out, value.pString ? value.pString->text : nullptr, integer);
            return 0;
        case VALUE_UNDEFINED:
            out->InitNumber(0);
            return 0;
        case VALUE_INT32:
        case VALUE_REF:
            // Only the low 32 bits count and they are read as signed: 0xFFFFFFFF gives -1.
            out->InitNumber(static_cast<std::int32_t>(static_cast<std::uint32_t>(value.v64)));
            return 0;
        case VALUE_INT64:
            // A double holds integers exactly up to 2^53; larger values are rounded.
            out->InitNumber(static_cast<double>(value.v64));
            return 0;
        case VALUE_NULL:
            out->InitNumber(0);
            return 0;
        case VALUE_OBJECT: {
            // Instances convert to their id directly, without looking for a valueOf method.
            if (value.pObject && value.pObject->ObjectKind() == OBJECT_KIND_INSTANCE) {
                out->InitNumber(ValueHook_InstanceId(value.pObject));
                return 0;
            }
            RValue primitive;
            primitive.InitUnset();
            int r = F_JS_ToPrimitive(&primitive, value, VALUE_REAL);
            // F_JS_ToPrimitive yields no object on success, so this recursion goes one level deep.
            // On failure out is left unwritten and the code is returned.
            if (r == 0) r = JS_ToNumber(out, primitive, integer);
            primitive.Release();
            return r;
        }
        default:
            JSSetNaN(out);
            return 0;
    }
}

int JS_ToString(RValue* out, const RValue& value) {
    // If an object cannot be converted, out stays unset, so the caller can release it either way.
    out->InitUnset();
    char digits[64];
    double number = 0;
    switch (value.Kind()) {
        case VALUE_REAL:
            number = value.val;
            break;
        case VALUE_INT32:
        case VALUE_REF:
            number = static_cast<std::int32_t>(static_cast<std::uint32_t>(value.v64));
            break;
        case VALUE_INT64:
            // Printed as an integer, because going through a double would lose digits beyond 2^53.
            // Zero leaves the switch with number still 0 and ends as "0".
            if (value.v64 != 0) {
                std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value.v64));
                out->InitUndefined();
                out->SetString(digits);
                return 0;
            }
            break;
        case VALUE_STRING:
            out->CopyInit(value);
            return 0;
        case VALUE_UNDEFINED:
            out->InitUndefined(), out->SetString("undefined");
            return 0;
        case VALUE_NULL:
            out->InitUndefined(), out->SetString("null");
            return 0;
        case VALUE_BOOL:
            out->InitUndefined(), out->SetString(value.val != 0 ? "true" : "false");
            return 0;
        case VALUE_OBJECT: {
            RValue primitive;
            primitive.InitUnset();
            // With the string hint, toString is tried before valueOf.
            int r = F_JS_ToPrimitive(&primitive, value, VALUE_STRING);
            if (r == 0) r = JS_ToString(out, primitive);
            primitive.Release();
            return r;
        }
        default:
            out->InitUndefined(), out->SetString("[[unknown]]");
            return 0;
    }
    // NaN and the infinities are sorted out before any formatting, and the zero test turns -0 into
    // "0" too. If the shortest text cannot be made, 17 significant digits are printed, which is
    // enough to read the same double back.
    const char* text = digits;
    if (std::isnan(number))
        text = "NaN";
    else if (std::isinf(number))
        text = number > 0 ? "Infinity" : "-Infinity";
    else if (number == 0)
        text = "0";
    else if (!Number_ToShortestText(digits, number, 0, sizeof digits))
        std::snprintf(digits, sizeof digits, "%.17g", number);
    out->InitUndefined();
    out->SetString(text);
    return 0;
}

bool PropertyValue_SameValue(const RValue& stored, const RValue& value) {
    std::uint32_t a = stored.Kind(), b = value.Kind();
    // Kinds are not converted: a real 1 and an int32 1 differ. Object_DefineProperty relies on
    // this to decide whether a fixed property would change.
    if (a != b || a > 15) return false;
    switch (a) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // Plain double comparison: 0 and -0 are the same, and NaN is not the same as NaN.
            return stored.val == value.val;
        case VALUE_INT32:
            return stored.v32 == value.v32;
        case VALUE_INT64:
            return stored.v64 == value.v64;
        case VALUE_STRING: {
            const char* x = stored.GetStringOrEmpty();
            const char* y = value.GetStringOrEmpty();
            return std::strcmp(x, y) == 0;
        }
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_OBJECT:
            // Objects are compared by identity, not by content.
            return stored.pObject == value.pObject;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The default toString texts

namespace {
void AppendMember(TextBuffer& text, bool& first, const char* name, const RValue& cell, ZDObjectBase* self) {
    text.Append(first ? "" : ", ");
    first = false;
    text.Append(name);
    text.Append(" : ");
    if (cell.Kind() == VALUE_UNDEFINED) {
        text.Append("undefined");
        return;
    }
    // An object in the registry is still being written further out. Writing it again would never
    // end, so a fixed text takes its place.
    if (cell.Kind() == VALUE_OBJECT && cell.pObject && PointerRegistry_Contains(cell.pObject)) {
        text.Append("\"Warning: recursive struct found\"");
        return;
    }
    RValue value;
    value.InitUndefined();
    RValue source = cell;
    // Reads through the array helper with `self` as the owner; for inherited properties that is
    // the struct being written and not the prototype.
    Array_ReadElement(value, source, self, ARRAY_NO_INDEX, false, false);
    // Releases the value on every way out, even if appending throws.
    struct Release {
        RValue& v;
        ~Release() { v.Release(); }
    } release{value};
    // Raised before the nested value is written and lowered by the guard below, so the depth is
    // restored on every way out.
    ++g_ValueTextDepth;
    struct Depth {
        ~Depth() { --g_ValueTextDepth; }
    } depth;
    text.AppendValue(value);
}
} // namespace

void Struct_DefaultToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* object = reinterpret_cast<ZDObjectBase*>(self);
    TextBuffer text = {};
    struct Free {
        TextBuffer& t;
        ~Free() { t.Free(); }
    } free{text};
    text.Append("{ ");
    bool first = true;
    if (object) {
        // Registered while written, so that a member holding the struct itself is caught.
        // Refused its growth, the registry cannot catch a cycle: the members are left out.
        const bool listed = PointerRegistry_Contains(object);
        const bool registered = !listed && PointerRegistry_Add(object);
        // Only the call that added the object removes it. If an outer call had listed it, the
        // entry must outlive this one.
        struct Unregister {
            bool on;
            ZDObjectBase* o;
            ~Unregister() {
                if (on) PointerRegistry_Remove(o);
            }
        } unregister{registered, object};
        const bool walk = listed || registered;
        if (walk && object->m_pMembers)
            object->m_pMembers->ForEach([&](std::int32_t slot, RValue* cell) {
                // Deleted members keep an unset cell and are skipped here.
                if (cell->Kind() == VALUE_UNSET) return;
                const char* name = Variable_GetSlotName(object, slot);
                if (!name || std::strncmp(name, "@@", 2) == 0) return;
                AppendMember(text, first, name, *cell, object);
            });
        // The prototypes contribute only their property objects, so inherited methods such as
        // toString do not appear in the text. They are read with the struct itself as owner.
        for (ZDObjectBase* p = walk ? object->m_pPrototype : nullptr; p; p = p->m_pPrototype)
            if (p->m_pMembers)
                p->m_pMembers->ForEach([&](std::int32_t slot, RValue* cell) {
                    if (cell->Kind() != VALUE_OBJECT || !cell->pObject ||
                        cell->pObject->ObjectKind() != OBJECT_KIND_PROPERTY)
                        return;
                    const char* name = Variable_GetSlotName(p, slot);
                    if (!name || std::strncmp(name, "@@", 2) == 0) return;
                    AppendMember(text, first, name, *cell, object);
                });
    }
    text.Append(" }");
    result.Release();
    result.InitUndefined();
    result.SetString(text.data);
}

void Method_DefaultToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // The method object arrives as `self` through the cast in JSAsInst and is cast back here.
    Function_ToString(result, reinterpret_cast<ZDObjectBase*>(self));
}

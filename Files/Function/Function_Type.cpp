/*
 * Answers script built-ins that test a value's kind, convert values between kinds, make, call and
 * inspect method values, and hold weak references. Several built-ins return early without writing
 * result when the input is of no use to them, so whatever the caller put there stays as the
 * answer. Handle_Exists decides whether a type code and index name something real, and
 * handle_parse relies on it to choose the index it stores. The three hook pointers below supply it
 * and Type_FindAsset with lookups and can be replaced. F_MethodOf fills s_methodCache with pinned
 * objects, which stay pinned until Function_Type_ResetMethodCache runs. The Function_Type_Register
 * functions at the end bind script names to the code.
 */
#include "Files/Function/Function_Type.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/NumberParse.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Particle/Particle.h"
#include "Files/Code/WeakRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Debug/DebugControls.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Instance.h"
#include "Files/Object/TimeSource.h"
#include "Files/Sprite/Surface_Table.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Script/Script.h"
#include "Files/Support/Support_Text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// The data structures answer through their own built-in, found by name in the table.
bool Type_DsExists(int kind, std::int32_t index) {
    int id = -1;
    // The id is looked up afresh at each call, so a later change of the registration is picked up.
    // A name that is not registered, or whose id is not a built-in's, answers false.
    if (!Function_FindIdByName("ds_exists", &id) || !Function_IsBuiltinId(id)) return false;
    RValue values[2];
    values[0].InitNumber(index);
    values[1].InitNumber(kind);
    RValue* argv[] = {&values[0], &values[1]};
    RValue out;
    out.InitUndefined();
    Builtin_Call(nullptr, nullptr, out, 2, id, argv);
    // The answer may come back as a bool or a real, and both are read through val. A result of
    // another kind counts as "does not exist".
    const bool exists = out.Kind() == VALUE_BOOL || out.Kind() == VALUE_REAL ? out.val != 0 : false;
    out.Release();
    return exists;
}

std::int32_t Type_LastInstanceId() {
    return g_InstanceLastId;
}
} // namespace

// Users of these hooks test them for null. Without the first, data-structure references do not
// exist; without the second, the highest id is taken as 0; without the third, non-object assets
// are not found (-1).
bool (*g_HandleExistsDataStructure)(int kind, std::int32_t index) = &Type_DsExists;
std::int32_t (*g_HandleHighestInstanceId)() = &Type_LastInstanceId;
int (*g_HandleFindAsset)(const char* name, int assetType) = &Asset_FindOfKind;

namespace {

// Gives null both for a value that is no object and for an object value with a null pointer, so
// callers need a single test.
ZDObjectBase* Type_Object(const RValue& v) {
    return v.Kind() == VALUE_OBJECT ? v.pObject : nullptr;
}

// The test expression is pasted into the body and sees the first argument as v. Each use defines
// one complete built-in with a bool answer.
#define QF_KIND_TEST(fname, test)                                                                                      \
    QF_BUILTIN(fname) {                                                                                                \
        const RValue& v = args[0];                                                                                     \
        Result_Bool(result, (test));                                                                                   \
    }
// The kinds overlap on purpose of the tests: a bool passes is_bool and is_numeric but not is_real,
// and a reference is numeric too. is_struct accepts each non-null object except an instance, so a
// method value or a weak reference passes it as well.
QF_KIND_TEST(F_IsBool, v.kind == VALUE_BOOL)
QF_KIND_TEST(F_IsReal, v.kind == VALUE_REAL)
QF_KIND_TEST(F_IsNumeric, v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32 || v.Kind() == VALUE_INT64 ||
                              v.Kind() == VALUE_BOOL || v.Kind() == VALUE_REF)
QF_KIND_TEST(F_IsString, v.kind == VALUE_STRING)
QF_KIND_TEST(F_IsArray, v.kind == VALUE_ARRAY)
QF_KIND_TEST(F_IsUndefined, v.kind == VALUE_UNDEFINED)
QF_KIND_TEST(F_IsInt32, v.kind == VALUE_INT32)
QF_KIND_TEST(F_IsInt64, v.kind == VALUE_INT64)
QF_KIND_TEST(F_IsPtr, v.kind == VALUE_PTR)
QF_KIND_TEST(F_IsHandle, v.Kind() == VALUE_REF)
QF_KIND_TEST(F_IsStruct, v.kind == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() != OBJECT_KIND_INSTANCE)
QF_KIND_TEST(F_IsMethod, v.kind == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_METHOD)
QF_KIND_TEST(F_IsCallable, ValueHook_IsCallable(v))
#undef QF_KIND_TEST

// Reads the argument as a number with any type error silenced, the error state put back after.
double Type_SilentReal(RValue* args) {
    // Both flags are saved because the read below may set g_ErrorRaised. Putting back the saved
    // values drops an error from this read but keeps one that was already raised before it.
    const bool suppress = g_ErrorSuppress.load();
    const bool raised = g_ErrorRaised.load();
    g_ErrorSuppress = true;
    const double x = Arg_GetReal(args, 0);
    g_ErrorSuppress = suppress;
    g_ErrorRaised = raised;
    return x;
}

// Strings are judged by whether they parse: "12" gives false, "abc" and the empty string give
// true. Arrays, undefined and objects count as not a number without a conversion, and the
// remaining kinds are read silently and tested with std::isnan.
QF_BUILTIN(F_IsNan) {
    const RValue& v = args[0];
    bool nan;
    switch (v.kind) {
        case VALUE_STRING: {
            const char* t = v.GetStringOrEmpty();
            double x = 0;
            // The empty string is caught first, so the answer for it does not depend on how the
            // parser treats empty text.
            nan = !*t || !String_ParseReal(t, x);
            break;
        }
        case VALUE_ARRAY:
        case VALUE_UNDEFINED:
        case VALUE_OBJECT:
            nan = true;
            break;
        default:
            nan = std::isnan(Type_SilentReal(args));
    }
    Result_Bool(result, nan);
}
// There is no string case here as in F_IsNan: every kind goes through the silent read, so a type
// error raises nothing.
QF_BUILTIN(F_IsInfinity) {
    Result_Bool(result, std::isinf(Type_SilentReal(args)));
}

// A real is passed on as it is; other kinds take the conversion in ToReal.
QF_BUILTIN(F_Real) {
    Result_Number(result, args[0].Kind() == VALUE_REAL ? args[0].val : args[0].ToReal());
}
QF_BUILTIN(F_Bool) {
    Result_Bool(result, args[0].ToBool());
}
QF_BUILTIN(F_Int64) {
    Result_Int64(result, args[0].ToInt64());
}
QF_BUILTIN(F_Ptr) {
    // The address is taken before result is released, so the conversion still holds if result and
    // the argument share storage.
    const std::intptr_t p = args[0].ToPointer();
    result.Release();
    result.InitPtr(reinterpret_cast<void*>(p));
}
QF_BUILTIN(F_Chr) {
    const auto code = static_cast<std::uint32_t>(Arg_GetInt32(args, 0));
    // UTF-8 needs at most four bytes for a code point, and the fifth byte stays zero as the
    // terminator. For example, 233 becomes the two bytes C3 A9.
    char text[5] = {};
    // Code 0 skips the encoder and leaves the buffer empty, so chr(0) gives an empty string.
    if (code != 0) Utf8_EncodeToBuffer(text, code);
    Result_String(result, text);
}
QF_BUILTIN(F_AnsiChar) {
    // Only the low byte is kept: 321 is 0x141, which leaves 0x41, the letter A. A multiple of 256
    // leaves a zero byte and so an empty string.
    const char text[2] = {static_cast<char>(Arg_GetInt32(args, 0) & 0xFF), 0};
    Result_String(result, text);
}
QF_BUILTIN(F_Ord) {
    const char* t = Arg_GetString(args, 0);
    // Only the first character is decoded. The empty string answers 0 without reaching the
    // decoder.
    Result_Number(result, *t ? static_cast<double>(Utf8_Decode(t)) : 0.0);
}

// An asset of that type by name: objects here, other kinds through the asset tables.
int Type_FindAsset(const char* name, int assetType) {
    // Type 0 means objects, which have their own name lookup and do not pass through the hook.
    if (assetType == 0) return Object_FindByName(name);
    return g_HandleFindAsset ? g_HandleFindAsset(name, assetType) : -1;
}

// Parses text of the form "ref type word", where word is a number or an asset name. Text without
// the prefix, without a second space or with an unknown type name leaves result as it was.
QF_BUILTIN(F_HandleParse) {
    const std::string text = Arg_GetString(args, 0);
    // Comparing from position 0 is valid for text shorter than four characters too; it simply does
    // not match.
    if (text.compare(0, 4, "ref ") != 0) return;
    const std::size_t typeEnd = text.find(' ', 4);
    if (typeEnd == std::string::npos) return;
    const std::string typeName = text.substr(4, typeEnd - 4);
    const std::int64_t type = RefType_FromName(typeName.c_str());
    if (type < 0) return;
    // The word runs to the next space or to the end of the text, so anything after a further space
    // is ignored.
    std::size_t wordEnd = text.find(' ', typeEnd + 1);
    if (wordEnd == std::string::npos) wordEnd = text.size();
    const std::string word = text.substr(typeEnd + 1, wordEnd - typeEnd - 1);
    // strtoll gives 0 both for "0" and for a word that does not start with a number. The flag
    // numeric below tells the two apart, so that "0" is not looked up as an asset name.
    long long index = std::strtoll(word.c_str(), nullptr, 10);
    const auto code = static_cast<std::uint32_t>(type);
    const bool numeric =
        !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '+' || word[0] == '-');
    // Names are resolved just for asset codes, whose top byte is 1; the lower 24 bits are the
    // asset type. Code 0x1000005, for instance, searches type 5.
    if (index == 0 && !numeric && (code >> 24) == 0x01)
        index = Type_FindAsset(word.c_str(), static_cast<int>(code & 0xFFFFFF));
    const auto i32 = static_cast<std::int32_t>(index);
    result.Release();
    // A reference is made even when the target does not exist. Its index then becomes -4 for an
    // instance and -1 for other types, and the type code is kept.
    result.InitRef(code,
                   Handle_Exists(static_cast<std::int32_t>(code), i32) ? i32 : (code == REFTYPE_INSTANCE ? -4 : -1));
}

// A class name as instanceof shows it.
const char* Type_ShownName(ZDObjectBase* object, const char* name) {
    // An object without a class name is shown as "global" if it is the collector's global object.
    // Otherwise a script prefix is cut off, so "qfl_Script_Vec" becomes "Vec", and names starting
    // with "___struct___" are merged into "struct".
    if (!name) return object == GC_GetGlobalObject() ? "global" : "<unknown>";
    if (std::strncmp(name, "qfl_Script_", 11) == 0) return name + 11;
    if (std::strncmp(name, "___struct___", 12) == 0) return "struct";
    return name;
}

QF_BUILTIN(F_Instanceof) {
    if (argc != 1) {
        Error_Report("too many arguments to instanceof");
        return;
    }
    ZDObjectBase* o = Type_Object(args[0]);
    // A value that is no object leaves result untouched, as do object kinds without a case in the
    // switch.
    if (!o) return;
    switch (o->ObjectKind()) {
        case OBJECT_KIND_INSTANCE:
            result.InitConstString("instance");
            return;
        case OBJECT_KIND_ACCESSOR:
            result.InitConstString("accessor");
            return;
        case OBJECT_KIND_METHOD:
            result.InitConstString("function");
            return;
        case OBJECT_KIND_WEAKREF:
            result.InitConstString("weakref");
            return;
        case OBJECT_KIND_STRUCT:
            break;
        default:
            return;
    }
    // The prototype's class name has precedence over the object's own, which serves when the
    // prototype is missing or unnamed.
    const char* name =
        o->m_pPrototype && o->m_pPrototype->m_pClassName ? o->m_pPrototype->m_pClassName : o->m_pClassName;
    Result_String(result, Type_ShownName(o, name));
}

// The script name a constructor value stands for, or null.
const char* Type_ConstructorName(RValue& v, RValue* args, int index) {
    // A method value yields the name of its script. One that holds a compiled function without a
    // script is traced back through Script_FindByFunction, and one with neither has no name here.
    if (v.Kind() == VALUE_OBJECT) {
        ZDObjectBase* o = v.pObject;
        if (!o || o->ObjectKind() != OBJECT_KIND_METHOD) return nullptr;
        auto* method = static_cast<CScriptRef*>(o);
        CScript* script = method->m_pScript;
        if (!script && method->m_pCompiledFunction) script = Script_FindByFunction(method->m_pCompiledFunction);
        return script ? script->name : nullptr;
    }
    const int f = Arg_GetInt32(args, index);
    if (f == -1) return nullptr;
    // Numbers inside the built-in table are tried first, so they win over a script code index of
    // the same value.
    if (f >= 0 && f < Function_Count()) {
        const char* name = nullptr;
        BuiltinFunction function = nullptr;
        int count = 0;
        Function_GetEntry(f, &name, &function, &count);
        return name;
    }
    // This bit is also set in small negative numbers, since -2 is 0xFFFFFFFE, so they are turned
    // away here before the script lookups.
    if (f & 0x1000000) return nullptr;
    // Numbers below the script base are code indices, those from the base up are script indices.
    // With the base at 100000, 100005 means script 5.
    CScript* script = f < FUNCTION_ID_SCRIPT_BASE ? Script_FindByCodeIndex(f) : Script_Get(f - FUNCTION_ID_SCRIPT_BASE);
    return script ? script->name : nullptr;
}

QF_BUILTIN(F_IsInstanceof) {
    // False is stored first, so each early return below already has its answer.
    Result_Bool(result, false);
    if (argc < 2) return;
    const char* wanted = Type_ConstructorName(args[1], args, 1);
    ZDObjectBase* o = Type_Object(args[0]);
    if (!wanted || !o) return;
    switch (o->ObjectKind()) {
        case OBJECT_KIND_STRUCT:
            // The walk starts at the prototype and goes up the chain, so a struct also matches the
            // constructors its own one inherits from. Names are compared in full, without the
            // prefix cutting of Type_ShownName.
            for (ZDObjectBase* p = o->m_pPrototype; p; p = p->m_pPrototype) {
                const char* name = p->m_pClassName;
                if (name && std::strcmp(name, wanted) == 0) {
                    Result_Bool(result, true);
                    return;
                }
            }
            return;
        case OBJECT_KIND_INSTANCE: {
            // Instances are matched by the exact name of their own object; parent objects are not
            // searched.
            const char* name = Object_GetName(Instance_GetObjectIndex(reinterpret_cast<CInstance*>(o)));
            Result_Bool(result, name && std::strcmp(name, wanted) == 0);
            return;
        }
        // The remaining kinds have no constructor of their own and match by the fixed words that
        // instanceof also gives them.
        case OBJECT_KIND_ACCESSOR:
            Result_Bool(result, std::strcmp(wanted, "accessor") == 0);
            return;
        case OBJECT_KIND_METHOD:
            Result_Bool(result, std::strcmp(wanted, "function") == 0);
            return;
        case OBJECT_KIND_WEAKREF:
            Result_Bool(result, std::strcmp(wanted, "weakref") == 0);
            return;
        default:
            return;
    }
}

// Unbound methods of function numbers, made once: every built-in that takes a function number as
// a callback converts it through `method`.
std::unordered_map<std::int32_t, ZDObjectBase*> s_methodCache;

// Says whether a value can stand for a function number: a plain number or bool, or a reference
// whose type is script.
bool Type_IsFunctionNumber(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return true;
        case VALUE_REF:
            // A reference keeps its type code in the upper 32 bits of v64, apart from the index
            // that F_MethodOf reads from v32.
            return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32) == REFTYPE_SCRIPT;
        default:
            return false;
    }
}

// Making an unbound method from a function number returns one shared object per number, so two
// calls with the same number give the same object. Every other combination goes straight to
// F_Method and is not cached.
QF_BUILTIN(F_MethodOf) {
    if (argc >= 2 && Type_IsFunctionNumber(args[1])) {
        const RValue& context = args[0];
        // Undefined and the number -16 both count as no context. References are ruled out before
        // ToInt32, so one whose index is -16 does not qualify.
        const bool unbound =
            context.Kind() == VALUE_UNDEFINED ||
            (Type_IsFunctionNumber(context) && context.Kind() != VALUE_REF && context.ToInt32() == -16);
        if (unbound) {
            // Both forms are reduced to the bare number, so a script reference and the equal plain
            // number share one cache entry.
            const std::int32_t f = args[1].Kind() == VALUE_REF ? args[1].v32 : args[1].ToInt32();
            auto hit = s_methodCache.find(f);
            if (hit == s_methodCache.end()) {
                RValue call[2];
                call[0].InitUndefined();
                call[1].InitNumber(f);
                RValue made;
                made.InitUndefined();
                F_Method(made, self, other, 2, call);
                // If no method could be made, nothing is cached and result stays as it was; the
                // next call tries again.
                if (made.Kind() != VALUE_OBJECT || !made.pObject) {
                    made.Release();
                    return;
                }
                // The map stores a bare pointer, so the pin is what keeps the object alive between
                // calls. It has to be set before made is released.
                GC_PinObject(made.pObject);
                hit = s_methodCache.emplace(f, made.pObject).first;
                made.Release();
            }
            result.Release();
            result.InitObject(hit->second);
            return;
        }
    }
    F_Method(result, self, other, argc, args);
}

QF_BUILTIN(F_MethodCall) {
    if (argc < 1) {
        Error_Report("method_call : wrong number of arguments");
        return;
    }
    std::vector<RValue> callArgs;
    if (argc > 1) {
        if (args[1].kind != VALUE_ARRAY) {
            Error_Report("method_call : argument 1 must be an array");
            return;
        }
        // The slice of the array to pass is worked out in long long, so negating or adding the
        // script's 32-bit numbers cannot overflow.
        ArrayPayload* p = args[1].pArray;
        const int n = ArrayPayload::Length(p);
        long long offset = argc > 2 ? Arg_GetInt32(args, 2) : 0;
        // A negative offset counts from the end: with 5 elements, -2 becomes 3. An offset past the
        // end is cut to the length.
        if (offset < 0) offset += n;
        if (offset > n) offset = n;
        long long count = argc > 3 ? Arg_GetInt32(args, 3) : n;
        // A positive count reads forward and is cut to what is left: offset 3 and count 9 on 5
        // elements pass elements 3 and 4. A negative count reads backwards: offset 4 and count -3
        // pass elements 4, 3 and 2, in that order.
        if (count >= 0) {
            // An offset still below zero after the wrap, such as -9 on 5 elements, starts at 0
            // when reading forward. Reading backwards from there passes nothing.
            if (offset < 0) offset = 0;
            count = std::min<long long>(count, n - offset);
            for (long long k = 0; k < count; ++k) callArgs.push_back(p->items[offset + k]);
        } else {
            // Backwards from the offset, only over elements that exist.
            for (long long i = std::min<long long>(offset, n - 1), k = 0; i >= 0 && k < -count; --i, ++k)
                callArgs.push_back(p->items[i]);
        }
    }
    // Each entry gets a copy of its own through CopyInit, matched by the Release after the call.
    // The separate local keeps CopyInit from reading the same value it is writing.
    for (RValue& a : callArgs) {
        const RValue bits = a;
        a.CopyInit(bits);
    }
    // These pointers refer into callArgs, so no element may be added to it between here and the
    // end of the call.
    std::vector<RValue*> pointers;
    for (RValue& a : callArgs) pointers.push_back(&a);
    Method_Call(self, other, result, static_cast<int>(callArgs.size()), args[0], pointers.data());
    for (RValue& a : callArgs) a.Release();
}

QF_BUILTIN(F_MethodGetIndex) {
    // A value that cannot be called leaves result alone. A callable without a function number
    // still gives a script reference, with index -1.
    if (!JS_IsCallable(args[0])) return;
    result.Release();
    result.InitRef(REFTYPE_SCRIPT, Method_GetFunctionIndex(args[0]));
}

QF_BUILTIN(F_MethodGetSelf) {
    if (!JS_IsCallable(args[0])) return;
    auto* method = static_cast<CScriptRef*>(args[0].pObject);
    // An unbound method leaves result as it was.
    if (method->m_boundSelf.Kind() != VALUE_OBJECT || !method->m_boundSelf.pObject) return;
    ZDObjectBase* bound = method->m_boundSelf.pObject;
    result.Release();
    // A bound instance is handed out as a reference by id, and other bound objects as the object
    // value itself.
    if (bound->ObjectKind() == OBJECT_KIND_INSTANCE)
        result.InitRef(REFTYPE_INSTANCE, Instance_GetId(reinterpret_cast<CInstance*>(bound)));
    else
        result.CopyInit(method->m_boundSelf);
}

// ---- Weak references

QF_BUILTIN(F_WeakRefCreate) {
    if (argc != 1) {
        Error_Report("incorrect number of arguments to weak_ref_create");
        return;
    }
    // An object value is the target itself. Anything else is read as an instance id, and the first
    // instance it names is taken.
    ZDObjectBase* target = Type_Object(args[0]);
    if (!target) {
        InstanceIterator it;
        InstanceIterator_Init(&it, Arg_GetInt32(args, 0), reinterpret_cast<ZDObjectBase*>(self),
                              reinterpret_cast<ZDObjectBase*>(other), false);
        target = InstanceIterator_Current(&it);
    }
    if (!target) {
        Error_Report("invalid argument passed to weak_ref_create");
        return;
    }
    CWeakRef* weak = WeakRef_Create(target);
    result.Release();
    result.InitObject(weak);
}

QF_BUILTIN(F_WeakRefAlive) {
    if (argc != 1) {
        Error_Report("incorrect number of arguments to weak_ref_alive");
        return;
    }
    ZDObjectBase* o = Type_Object(args[0]);
    // Something other than a weak reference leaves result untouched, which differs from the false
    // given for a dead target.
    if (!o || o->ObjectKind() != OBJECT_KIND_WEAKREF) return;
    // A weak reference whose target is gone holds null in m_pTarget.
    Result_Bool(result, static_cast<CWeakRef*>(o)->m_pTarget != nullptr);
}

QF_BUILTIN(F_WeakRefAnyAlive) {
    if (argc < 1 || argc > 3) {
        Error_Report("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (args[0].Kind() != VALUE_ARRAY) {
        Error_Report("first argument to weak_ref_any_alive is not an array");
        return;
    }
    ArrayPayload* p = args[0].pArray;
    if (!p || (!p->items && p->length > 0)) {
        Error_Report("array passed to weak_ref_any_alive is invalid");
        return;
    }
    const int n = p->length;
    int offset = argc > 1 ? Arg_GetInt32(args, 1) : 0;
    int length = argc > 2 ? Arg_GetInt32(args, 2) : n;
    // A negative offset does not wrap here; the part of the range before the array is cut off.
    // Offset -2 with length 5 becomes offset 0 with length 3.
    if (offset < 0) {
        length += offset;
        offset = 0;
    }
    if (offset >= n) return;
    // The range is limited to the array: with 10 elements, offset 8 and length 5 leave a count of
    // 2. An empty range returns before any answer is stored.
    const int count = offset + length < n ? length : n - offset;
    if (count <= 0) return;
    Result_Bool(result, false);
    // One element that is no weak reference makes the whole answer undefined, even if a live one
    // came before it. That is why the loop goes on to the end and the last step can replace an
    // earlier true.
    bool undefinedSeen = false;
    for (int i = offset; i < offset + count; ++i) {
        ZDObjectBase* o = Type_Object(p->items[i]);
        if (!o || o->ObjectKind() != OBJECT_KIND_WEAKREF) {
            undefinedSeen = true;
            continue;
        }
        if (static_cast<CWeakRef*>(o)->m_pTarget && !undefinedSeen) Result_Bool(result, true);
    }
    if (undefinedSeen) Result_Undefined(result);
}
} // namespace

bool Handle_Exists(std::int32_t type, std::int32_t index) {
    const auto code = static_cast<std::uint32_t>(type);
    // The top byte of the code selects the family: 1 for assets, 2 for data structures, 4 and 8
    // for run-time things. Other families are taken to exist.
    switch (code >> 24) {
        case 0x01:
            // An asset exists when its table gives a name for the index.
            return Asset_GetName(index, static_cast<int>(code & 0xFFFFFF)) != nullptr;
        case 0x02: {
            int kind = 0;
            // The low bits do not follow the numbering of ds_exists, so the codes are translated
            // one by one: 0x2000002 becomes 1 while 0x2000001 becomes 2. An unlisted code keeps
            // kind 0 and does not exist.
            switch (code) {
                case 0x2000002:
                    kind = 1;
                    break;
                case 0x2000001:
                    kind = 2;
                    break;
                case 0x2000010:
                    kind = 3;
                    break;
                case 0x2000008:
                    kind = 4;
                    break;
                case 0x2000004:
                    kind = 5;
                    break;
                case 0x2000020:
                    kind = 6;
                    break;
                default:
                    break;
            }
            return kind != 0 && g_HandleExistsDataStructure && g_HandleExistsDataStructure(kind, index);
        }
        case 0x04:
        case 0x08:
            // The table-backed kinds are bounded by their tables' slots; a negative index names
            // nothing (chosen particle-system ids above the direct part lie beyond the slots).
            switch (code) {
                case REFTYPE_INSTANCE: {
                    const std::int32_t highest = g_HandleHighestInstanceId ? g_HandleHighestInstanceId() : 0;
                    // Index -4 passes without a lookup, which is also what handle_parse stores for
                    // a missing instance. Other ids need to lie between 100000 and the highest id
                    // handed out; whether that instance is still alive is not checked.
                    return index == -4 || (index >= 100000 && index <= highest);
                }
                case REFTYPE_DBGREF:
                    return index >= 0 && index < DbgRef_Capacity();
                case REFTYPE_PARTICLE_SYSTEM_INSTANCE:
                    return index >= 0 && index < ParticleSystem_SlotCount();
                case REFTYPE_PARTICLE_TYPE:
                    return index >= 0 && index < ParticleType_TableSize();
                case REFTYPE_BUFFER:
                    return index >= 0 && index < Buffer_SlotCount();
                case REFTYPE_VERTEX_BUFFER:
                    return index >= 0 && index < VertexBuffer_SlotCount();
                case REFTYPE_SURFACE:
                    return index >= 0 && index < Surface_IdLimit();
                case REFTYPE_TIME_SOURCE:
                    return TimeSource_Exists(index);
                case REFTYPE_VERTEX_FORMAT:
                    // Format ids carry a marking bit, so they are no slot numbers.
                    return index >= 0;
                default:
                    return true; // particle emitters, layers, flex panels and unknown codes
            }
        default:
            return true;
    }
}

int Method_GetFunctionIndex(const RValue& value) {
    // Anything but a non-null method value answers -1, so callers need not test the kind first.
    if (value.Kind() != VALUE_OBJECT || !value.pObject || value.pObject->ObjectKind() != OBJECT_KIND_METHOD) return -1;
    auto* method = static_cast<CScriptRef*>(value.pObject);
    if (method->m_pScript || method->m_pCompiledFunction) {
        // The search runs from the last script down, so the highest index wins if a script is
        // listed twice. Empty slots are skipped.
        for (int i = Script_Count() - 1; i >= 0; --i) {
            CScript* s = Script_Get(i);
            if (!s) continue;
            if (s == method->m_pScript) return i + FUNCTION_ID_SCRIPT_BASE;
        }
        // A method may carry a compiled function whose script was not matched above. The owner is
        // then found by that function and its index by a second search.
        if (method->m_pCompiledFunction)
            if (CScript* s = Script_FindByFunction(method->m_pCompiledFunction))
                for (int i = Script_Count() - 1; i >= 0; --i)
                    if (Script_Get(i) == s) return i + FUNCTION_ID_SCRIPT_BASE;
        // A method with a script or compiled function is not looked up among the built-ins, so its
        // answer is a script number or -1.
        return -1;
    }
    for (int i = Function_Count() - 1; i >= 0; --i) {
        const char* name = nullptr;
        BuiltinFunction f = nullptr;
        int count = 0;
        Function_GetEntry(i, &name, &f, &count);
        // The null test keeps an entry without a function from matching a method whose native
        // function is null.
        if (f && f == method->m_pNativeFunction) return i;
    }
    return -1;
}

void Function_Type_ResetMethodCache() {
    // Unpinning comes before the clear because the map is the record of which objects F_MethodOf
    // pinned.
    for (auto& entry : s_methodCache) GC_UnpinObject(entry.second);
    s_methodCache.clear();
}

void Function_Type_RegisterTests() {
    Function_Add("is_bool", &F_IsBool, 1, false);
    Function_Add("is_real", &F_IsReal, 1, false);
    Function_Add("is_numeric", &F_IsNumeric, 1, false);
    Function_Add("is_string", &F_IsString, 1, false);
    Function_Add("is_array", &F_IsArray, 1, false);
    Function_Add("is_undefined", &F_IsUndefined, 1, false);
    Function_Add("is_int32", &F_IsInt32, 1, false);
    Function_Add("is_int64", &F_IsInt64, 1, false);
    Function_Add("is_ptr", &F_IsPtr, 1, false);
    Function_Add("is_struct", &F_IsStruct, 1, false);
    Function_Add("is_callable", &F_IsCallable, 1, false);
    Function_Add("is_handle", &F_IsHandle, 1, false);
    // The script name "method" goes to the caching F_MethodOf, not straight to F_Method.
    Function_Add("method", &F_MethodOf, 2, false);
    Function_Add("method_get_index", &F_MethodGetIndex, 1, false);
    Function_Add("method_get_self", &F_MethodGetSelf, 1, false);
    // The count of -1 goes with built-ins that take a varying number of arguments and check argc
    // themselves.
    Function_Add("method_call", &F_MethodCall, -1, false);
    Function_Add("is_method", &F_IsMethod, 1, false);
    Function_Add("is_nan", &F_IsNan, 1, false);
    Function_Add("is_infinity", &F_IsInfinity, 1, false);
}

void Function_Type_RegisterInstanceof() {
    Function_Add("instanceof", &F_Instanceof, 1, false);
    Function_Add("is_instanceof", &F_IsInstanceof, 2, false);
}

void Function_Type_RegisterRealBool() {
    Function_Add("real", &F_Real, 1, false);
    Function_Add("bool", &F_Bool, 1, false);
}

void Function_Type_RegisterInt64PtrHandle() {
    Function_Add("int64", &F_Int64, 1, false);
    Function_Add("ptr", &F_Ptr, 1, false);
    Function_Add("handle_parse", &F_HandleParse, 1, false);
}

void Function_Type_RegisterChrOrd() {
    Function_Add("chr", &F_Chr, 1, false);
    Function_Add("ansi_char", &F_AnsiChar, 1, false);
    Function_Add("ord", &F_Ord, 1, false);
}

void Function_Type_RegisterWeakRefs() {
    Function_Add("weak_ref_create", &F_WeakRefCreate, 1, false);
    Function_Add("weak_ref_alive", &F_WeakRefAlive, 1, false);
    // Takes one to three arguments, checked in the built-in, hence -1 here.
    Function_Add("weak_ref_any_alive", &F_WeakRefAnyAlive, -1, false);
}

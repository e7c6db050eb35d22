// The resource area: which asset a name, a number or a reference stands for across every asset
// kind, the shared string-list argument reader, and the object, script and room resource
// built-ins with the asset lookup built-ins, registered by Resource_Register.
//
// Sections:
//   Asset lookup   kinds, names, references, the search over all kinds
//   Objects        object_exists, object_get_*, object_set_*, object_is_ancestor
//   Scripts        script_exists, script_get_name, script_execute, script_execute_ext
//   Rooms          room_exists, room_get_name, room_add/duplicate/assign, views and cameras
//   Registrar      Resource_Register
#include "Files/Tags/Tags_Chunk.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Texture.h"

#include "Files/Background/Background_Chunk.h"
#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Constructor.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Type.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Path/Path_Class.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/TimeLine.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sound/Audio_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Asset lookup

const char* Asset_KindName(int kind) {
    // Indexed by the asset kind, so the order has to match the numbers of the kAsset constants,
    // and the bound 14 in the return line has to grow with the table.
    static const char* const kNames[] = {
        "object",   "sprite",          "sound",           "room",    "path",    "script", "font", "timeline", "shader",
        "sequence", "animation curve", "particle system", "unknown", "tile set"};
    return kind >= 0 && kind < 14 ? kNames[kind] : "unknown";
}

namespace {
int Asset_FindScript(const char* name) {
    // A script can be stored under its plain name or with a prefix, and either one matches: "jump"
    // finds both "jump" and "qfl_Script_jump". The prefixed form is cut to the buffer size, while
    // the plain comparison uses the whole name.
    char prefixed[1024];
    std::snprintf(prefixed, sizeof prefixed, "qfl_Script_%s", name);
    // Searches from the last script backwards, so of two scripts with the same name the later one
    // is found. Empty slots and scripts without a name are skipped.
    for (int k = Script_Count() - 1; k >= 0; --k) {
        const CScript* script = Script_Get(k);
        if (!script || !script->name) continue;
        if (std::strcmp(script->name, name) == 0 || std::strcmp(script->name, prefixed) == 0)
            return FUNCTION_ID_SCRIPT_BASE + k;
    }
    return -1;
}
int Asset_FindBuiltin(const char* name) {
    // Names that start with "@@" are refused before the search, so such built-ins cannot be
    // reached through an asset lookup by name.
    if (std::strncmp(name, "@@", 2) == 0) return -1;
    // Runs forwards, so the lowest id wins for a repeated name. The id returned is the table
    // position, which ScriptRun tells apart from a script id by FUNCTION_ID_SCRIPT_BASE.
    for (int k = 0; k < Function_Count(); ++k)
        if (g_FunctionTable[k].name && std::strcmp(g_FunctionTable[k].name, name) == 0) return k;
    return -1;
}

// One step of the name search. A finder returns a negative number when it does not know the name,
// and a kind may have more than one step, as kAssetScript does.
struct Search {
    int kind;
    int (*find)(const char*);
};
// The fixed order of the search: the first kind that has the name wins.
const Search kAssetSearchOrder[] = {
    {kAssetObject, &Object_FindByName},
    {kAssetSprite, &Sprite_Find},
    {kAssetSound, &Audio_Find},
    {kAssetTileset, &Background_Find},
    {kAssetPath, &Path_FindByName},
    {kAssetFont, &Font_Find},
    {kAssetTimeline, &TimeLine_FindByName},
    {kAssetScript, &Asset_FindScript},
    {kAssetScript, &Asset_FindBuiltin},
    {kAssetRoom, &Room_FindByName},
    {kAssetShader, &Shader_FindByName},
    {kAssetSequence, &Sequence_FindIndexByName},
    {kAssetAnimCurve, &AnimCurveList_FindByName},
    {kAssetParticleSystem, &ParticleSystemResource_Find},
};
} // namespace

// Writes *kind only on a hit, so a caller can preset it and read its own value back after a miss;
// F_AssetGetType relies on this. A null kind is allowed.
int Asset_Find(const char* name, int* kind) {
    if (!name) return -1;
    for (const Search& s : kAssetSearchOrder) {
        const int index = s.find(name);
        if (index >= 0) {
            if (kind) *kind = s.kind;
            return index;
        }
    }
    return -1;
}

int Asset_FindOfKind(const char* name, int kind) {
    if (!name) return -1;
    for (const Search& s : kAssetSearchOrder) {
        // The loop goes on after a miss within the wanted kind, because kAssetScript has two rows:
        // the scripts are tried first and the built-in functions second.
        if (s.kind != kind) continue;
        const int index = s.find(name);
        if (index >= 0) return index;
    }
    return -1;
}

// The reverse of Asset_Find. Null stands for a negative index, an asset that does not exist and a
// kind without a case here, so callers have to test the result before using it as text.
const char* Asset_GetName(int index, int kind) {
    if (index < 0) return nullptr;
    switch (kind) {
        case kAssetObject:
            return Object_Exists(index) ? Object_GetName(index) : nullptr;
        case kAssetSprite:
            return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr;
        case kAssetSound:
            return Audio_SoundExists(index) ? Audio_SoundGetName(index) : nullptr;
        case kAssetFont:
            return Font_Exists(index) ? Font_GetName(index) : nullptr;
        case kAssetSequence:
            return Sequence_Exists(index) ? Sequence_GetName(index) : nullptr;
        case kAssetAnimCurve:
            return AnimCurveList_Exists(index) ? AnimCurveList_GetName(index) : nullptr;
        case kAssetParticleSystem:
            return ParticleSystemResource_GetName(index);
        case kAssetRoom:
            return Room_Exists(index) ? Room_GetName(index) : nullptr;
        case kAssetPath:
            return Path_Exists(index) ? Path_GetName(index) : nullptr;
        case kAssetScript:
            // Script ids share one number space with the built-ins: from the base upwards they are
            // scripts, below it they are positions in the function table. This mirrors the two
            // script rows of the search.
            if (index >= FUNCTION_ID_SCRIPT_BASE) return Script_IsValid(index) ? Script_GetName(index) : nullptr;
            return index < Function_Count() ? g_FunctionTable[index].name : nullptr;
        case kAssetTimeline:
            return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr;
        case kAssetShader:
            return Shader_Exists(index) ? Shader_GetName(index) : nullptr;
        case kAssetTileset:
            return Background_Exists(index) ? Background_GetName(index) : nullptr;
        default:
            return nullptr;
    }
}

std::int64_t Asset_FromRef(const RValue& value, int* kind) {
    if (value.Kind() != VALUE_REF) return -1;
    // The payload holds the index in its low 32 bits and the reference type above them. Bit 56
    // marks an asset reference, and the lowest byte of the type half is the kind. References
    // without that bit, such as to something other than an asset, give -1.
    const auto payload = static_cast<std::uint64_t>(value.v64);
    if (!(payload & (std::uint64_t(1) << 56))) return -1;
    if (kind) *kind = static_cast<int>((payload >> 32) & 0xFF);
    // The index is widened without its sign, so a stored index of -1 comes out as 4294967295 and
    // is not mistaken for the -1 that means "no asset reference".
    return static_cast<std::int64_t>(payload & 0xFFFFFFFF);
}

void Asset_GetRefByName(const char* name, RValue* out) {
    int kind = -1;
    // The search runs before out is released, so the name is still readable even if its text
    // belongs to the value being overwritten.
    const int index = Asset_Find(name, &kind);
    out->Release();
    if (index < 0)
        out->InitNumber(-1);
    else
        out->InitRef(REFTYPE_ASSET_BASE + static_cast<std::uint32_t>(kind), index);
}

// Turns an argument that is one string or an array of strings into a plain list of text pointers.
// The list is allocated with QF_ALLOC and passes to the caller; the texts are not duplicated here,
// so the list must not be used after the values behind it have changed. Null with a count of 0
// means there is nothing to use.
const char** Arg_GetStringList(RValue* args, int index, const char* name, int* count) {
    *count = 0;
    RValue& a = args[index];
    if (a.kind == VALUE_ARRAY) {
        if (!a.pArray || !a.pArray->items) {
            // An empty array is a legitimate input and returns quietly; only an array without
            // storage that claims a length, or a missing array, is reported.
            if (a.pArray && a.pArray->length == 0) return nullptr;
            g_DebugConsole->Output("%s: array parameter %d invalid\n", name, index + 1);
            return nullptr;
        }
        const int n = a.pArray->length;
        if (n <= 0) return nullptr;
        // Sized for all n elements although fewer may be used: elements that are not strings are
        // skipped, so ["a", 5, "b"] gives a count of 2. The count can therefore be 0 with a list
        // that is not null.
        auto** list = static_cast<const char**>(QF_ALLOC(sizeof(const char*) * static_cast<std::size_t>(n)));
        if (!list) return nullptr; // refused (reported)
        for (int k = 0; k < n; ++k)
            if (a.pArray->items[k].kind == VALUE_STRING) list[(*count)++] = a.pArray->items[k].GetStringOrEmpty();
        return list;
    }
    if (a.kind == VALUE_STRING) {
        auto** list = static_cast<const char**>(QF_ALLOC(sizeof(const char*)));
        if (!list) return nullptr; // refused (reported)
        list[0] = a.GetStringOrEmpty();
        *count = 1;
        return list;
    }
    g_DebugConsole->Output("%s: parameter %d should be string or array of strings\n", name, index + 1);
    return nullptr;
}

void Room_MarkSpriteUsers(int sprite) {
    // Every caller has just changed the sprite.
    Sprite_NoteEdit();
    // Without a current room there are no instances to visit, but the sprite edit has already been
    // noted above.
    CRoom* room = Run_Room;
    if (!room) return;
    // Deactivated instances are included, so they do not come back later with a bounding box
    // computed from the old sprite. The test uses the mask sprite, since an instance may collide
    // with another sprite than the one it shows.
    for (CInstanceList* list : {&room->active, &room->deactivated})
        for (CInstance* i = list->first; i; i = i->m_pNext)
            if (i->MaskSprite() == sprite) {
                i->m_instanceFlags |= kInstanceBBoxDirty;
                Instance_MarkBBoxDirty(i);
            }
}

namespace function_resource {
namespace {

// Releases what result held before overwriting it, so a previous string or array does not lose its
// release.
void RefResult(RValue& result, std::uint32_t type, std::int32_t index) {
    result.Release();
    result.InitRef(type, index);
}

// Works in both directions by argument type: an asset reference is turned into its plain index
// number, and a name is turned into a reference. The result is set to -1 first, so a reference to
// something other than an asset leaves that answer.
QF_BUILTIN(F_AssetGetIndex) {
    Result_Number(result, -1);
    if (args[0].kind == VALUE_REF) {
        const std::int64_t index = Asset_FromRef(args[0], nullptr);
        if (index >= 0) Result_Number(result, static_cast<double>(static_cast<std::uint32_t>(index)));
        return;
    }
    Asset_GetRefByName(Arg_GetString(args, 0), &result);
}

QF_BUILTIN(F_AssetGetType) {
    Result_Number(result, -1);
    // Stays -1 unless the lookup succeeds, so an unknown name reports -1 without a separate test.
    // The name of a built-in function counts as a script.
    int kind = -1;
    if (args[0].kind == VALUE_REF) {
        if (Asset_FromRef(args[0], &kind) >= 0) Result_Number(result, kind);
        return;
    }
    Asset_Find(Arg_GetString(args, 0), &kind);
    Result_Number(result, kind);
}

QF_BUILTIN(F_AssetGetIds) {
    const int kind = Arg_GetInt32(args, 0);
    // Each kind first fills this plain list in its own way, so the array result is built in one
    // place below.
    std::vector<int> ids;
    switch (kind) {
        case kAssetObject:
            Object_ForEach([&](CObject* o) {
                // Objects whose name starts with the internal prefix are hidden from scripts; an
                // object without a name is still listed.
                if (o && !(o->name && std::strncmp(o->name, kInternalObjectPrefix, 20) == 0)) ids.push_back(o->index);
            });
            break;
        case kAssetSprite:
            for (int k = 0; k < Sprite_Count(); ++k)
                if (Sprite_Exists(k)) ids.push_back(k);
            break;
        case kAssetRoom:
            Room_ListIndices(ids);
            break;
        case kAssetPath:
            for (int k = 0; k < Path_Count(); ++k)
                if (Path_Exists(k)) ids.push_back(k);
            break;
        case kAssetScript:
            // Listed as ids with the base added, the same form Asset_FindScript returns.
            for (int k = 0; k < Script_Count(); ++k) ids.push_back(FUNCTION_ID_SCRIPT_BASE + k);
            break;
        case kAssetTimeline:
            for (int k = 0; k < TimeLine_Count(); ++k)
                if (TimeLine_Exists(k)) ids.push_back(k);
            break;
        case kAssetShader:
            for (int k = 0; k < Shader_Count(); ++k)
                if (Shader_Exists(k)) ids.push_back(k);
            break;
        case kAssetTileset:
            Background_ListIds(ids);
            break;
        case kAssetSound:
            Audio_SoundList(ids);
            break;
        case kAssetFont:
            for (int k = 0; k < Font_Count(); ++k)
                if (Font_Exists(k)) ids.push_back(k);
            break;
        case kAssetSequence:
            Sequence_ListIds(ids);
            break;
        case kAssetAnimCurve:
            AnimCurveList_CollectIndices(ids);
            break;
        case kAssetParticleSystem:
            ParticleSystemResource_ListIds(ids);
            break;
        // An unknown kind is not an error: the list stays empty and the script receives an empty
        // array.
        default:
            break;
    }
    // The old content is released first and the fields are then set by hand, making result an
    // array value that holds a newly created array.
    result.Release();
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pArray = Array_Create();
    for (std::size_t k = 0; k < ids.size(); ++k) {
        RValue v;
        // Uses the same type number as Asset_GetRefByName, the base plus the kind, so an element
        // equals the reference found by name.
        v.InitRef(REFTYPE_ASSET_BASE + static_cast<std::uint32_t>(kind), ids[k]);
        Array_StoreElement(result, v, nullptr, static_cast<int>(k));
    }
}

// ---------------------------------------------------------------------------------------------
// Objects

int ObjectStrict(RValue* args, int index) {
    // The reader shared by the object built-ins that need an actual object. It passes the object
    // count as the limit and turns both trailing options off, whereas F_ObjectGetName passes 0 and
    // turns the first on. Its callers still check what Object_Find returns.
    return Arg_GetRefIndex(args, index, REFTYPE_OBJECT, Object_Count(), nullptr, false, false);
}

QF_BUILTIN(F_ObjectExists) {
    // Set first, so an argument of another type is answered with false instead of an error.
    Result_Bool(result, false);
    const RValue& a = args[0];
    const bool number =
        a.Kind() == VALUE_REAL || a.Kind() == VALUE_INT32 || a.Kind() == VALUE_INT64 || a.Kind() == VALUE_BOOL;
    // The upper half of a reference is its type, so a reference to a sprite that has the same
    // index as an object is not accepted.
    const bool objectRef = a.Kind() == VALUE_REF && std::uint32_t(std::uint64_t(a.v64) >> 32) == REFTYPE_OBJECT;
    if (!number && !objectRef) return;
    const int index = objectRef ? a.v32 : Arg_GetInt32(args, 0);
    Result_Bool(result, index >= 0 && Object_Exists(index));
}
QF_BUILTIN(F_ObjectGetName) {
    const int index = Arg_GetRefIndex(args, 0, REFTYPE_OBJECT, 0, nullptr, true, false);
    Result_String(result, Object_Exists(index) ? Object_GetName(index) : "<undefined>");
}
// Selects the field at compile time for the getter and setter templates. The setter is registered
// for Sprite and Mask only, and in it any selector other than Sprite writes the mask.
enum class ObjectField { Sprite, Mask, Parent };
template <ObjectField F> void F_ObjectGetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CObject* o = Object_Find(ObjectStrict(args, 0));
    // A parent is returned as an object reference, the other two fields as sprite references; a
    // missing object gives -1 with the matching type.
    const std::uint32_t type = F == ObjectField::Parent ? REFTYPE_OBJECT : REFTYPE_SPRITE;
    if (!o) return RefResult(result, type, -1);
    RefResult(result, type,
              F == ObjectField::Sprite ? o->spriteIndex
              : F == ObjectField::Mask ? o->maskIndex
                                       : o->parentIndex);
}
template <std::uint32_t Bit> void F_ObjectGetFlag(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CObject* o = Object_Find(ObjectStrict(args, 0));
    // Gives the numbers 1 and 0 rather than a bool, and a missing object reads as 0.
    Result_Number(result, o && (o->flags & Bit) ? 1 : 0);
}
QF_BUILTIN(F_ObjectGetPhysics) {
    CObject* o = Object_Find(ObjectStrict(args, 0));
    Result_Number(result, o && o->usesPhysics ? 1 : 0);
}
QF_BUILTIN(F_ObjectIsAncestor) {
    Result_Number(result, 0);
    CObject* o = Object_Find(ObjectStrict(args, 0));
    if (!o) return;
    const int parent = ObjectStrict(args, 1);
    // Climbs from parent to parent until no object is found. The parent index is compared before
    // moving on, so an object is not its own ancestor. With 5 having parent 3 and 3 having parent
    // 1, asking for 1 fails at 5 (3 is not 1) and succeeds at 3.
    for (CObject* p = o; p; p = Object_Find(p->parentIndex))
        if (p->parentIndex == parent) return Result_Number(result, 1);
}
template <ObjectField F> void F_ObjectSetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitUndefined();
    CObject* o = Object_Find(ObjectStrict(args, 0));
    // Both arguments are read before the object is tested. The value is stored as given, without a
    // check that such a sprite exists, and only the object itself is changed here, no instance.
    const std::int32_t value = Arg_GetInt32(args, 1);
    if (!o) return;
    if (F == ObjectField::Sprite)
        o->spriteIndex = value;
    else
        o->maskIndex = value;
}
template <std::uint32_t Bit> void F_ObjectSetFlag(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitUndefined();
    CObject* o = Object_Find(ObjectStrict(args, 0));
    const bool on = Arg_GetBool(args, 1);
    if (!o) return;
    // Touches only the bits of the template argument, so the object's other flags keep their
    // state.
    if (on)
        o->flags |= Bit;
    else
        o->flags &= ~Bit;
}

// ---------------------------------------------------------------------------------------------
// Scripts

// The callee of script_execute: a method's function, else a script reference or number.
int ScriptCallee(RValue* args) {
    const RValue& a = args[0];
    if (a.Kind() == VALUE_OBJECT && a.pObject && a.pObject->ObjectKind() == OBJECT_KIND_METHOD)
        return Method_GetFunctionIndex(a);
    // The id can be a script or a built-in function, because both share one number space;
    // ScriptRun separates them and reports an id that is neither.
    return Arg_GetRefIndex(args, 0, REFTYPE_SCRIPT, 0, nullptr, true, false);
}

// Lets the callee be one constructor called without new, as long as it runs.
struct ConstructorCallAllowed {
    // Takes the old value before the constructor body overwrites it, so nested script_execute
    // calls each restore what the outer one had set. The destructor restores it on every way out
    // of the scope.
    std::int32_t saved = g_ConstructPermission;
    ConstructorCallAllowed() { g_ConstructPermission = 1; }
    ~ConstructorCallAllowed() { g_ConstructPermission = saved; }
    // Copying is forbidden because each copy would write the saved value back at its own end of
    // life.
    ConstructorCallAllowed(const ConstructorCallAllowed&) = delete;
    ConstructorCallAllowed& operator=(const ConstructorCallAllowed&) = delete;
};

void ScriptRun(RValue& result, CInstance* self, CInstance* other, int callee, int argc, RValue* args) {
    // Ids below the script base are looked up in the function table, and the scope object stays
    // alive for the whole call of the built-in.
    if (callee >= 0 && callee < FUNCTION_ID_SCRIPT_BASE && Function_IsBuiltinId(callee)) {
        Function_EntryScope scope(&g_FunctionTable[callee]);
        g_FunctionTable[callee].function(result, self, other, argc, args);
        return;
    }
    // Reached by script ids, negative ids and numbers below the base that are not built-ins. An
    // invalid one is reported and result is left as the caller prepared it.
    if (!Script_IsValid(callee)) {
        Error_Report("Trying to execute non-existing script.");
        return;
    }
    Script_Call(callee, self, other, argc, &result, args);
}

QF_BUILTIN(F_ScriptExists) {
    Result_Number(result, 0);
    // Read silently: a number or a script reference; anything else names no script.
    const RValue& a = args[0];
    // Checked by hand because Arg_GetInt32 must only see types that convert to a number.
    const bool number =
        a.Kind() == VALUE_REAL || a.Kind() == VALUE_INT32 || a.Kind() == VALUE_INT64 || a.Kind() == VALUE_BOOL;
    const bool scriptRef = a.Kind() == VALUE_REF && std::uint32_t(std::uint64_t(a.v64) >> 32) == REFTYPE_SCRIPT;
    if (!number && !scriptRef) return;
    int id = scriptRef ? a.v32 : Arg_GetInt32(args, 0);
    // Accepts a bare script index as well as a full id: 3 and the base plus 3 name the same
    // script. A small number is therefore tested as a script here, not as a built-in function.
    if (id >= FUNCTION_ID_SCRIPT_BASE) id -= FUNCTION_ID_SCRIPT_BASE;
    Result_Number(result, id >= 0 && Script_IsValid(FUNCTION_ID_SCRIPT_BASE + id) ? 1 : 0);
}

QF_BUILTIN(F_ScriptGetName) {
    const RValue& a = args[0];
    // A method value is named after the function it is bound to; result is written only if that
    // function is a valid script.
    if (a.Kind() == VALUE_OBJECT && a.pObject && a.pObject->ObjectKind() == OBJECT_KIND_METHOD) {
        const int index = Method_GetFunctionIndex(a);
        if (index >= FUNCTION_ID_SCRIPT_BASE && Script_IsValid(index)) Result_String(result, Script_GetName(index));
        return;
    }
    const int index = Arg_GetRefIndex(args, 0, REFTYPE_SCRIPT, 0, nullptr, true, false);
    // Three groups of ids follow: negative ones are undefined, those below the base are named from
    // the function table, and the rest are scripts, whose validity is checked before the name is
    // read.
    if (index < 0) return Result_String(result, "<undefined>");
    if (index < FUNCTION_ID_SCRIPT_BASE)
        return Result_String(result, Function_IsBuiltinId(index) ? g_FunctionTable[index].name : "<unknown>");
    Result_String(result, Script_IsValid(index) ? Script_GetName(index) : "<undefined>");
}

QF_BUILTIN(F_ScriptExecute) {
    result.InitUndefined();
    if (argc < 1) return;
    const int callee = ScriptCallee(args);
    // Created after the callee is resolved and destroyed when the function ends, so the permission
    // covers just the call itself.
    const ConstructorCallAllowed allowed;
    // Argument 0 names the callee, so the callee sees the list from the second argument on and one
    // argument fewer.
    ScriptRun(result, self, other, callee, argc - 1, args + 1);
}

QF_BUILTIN(F_ScriptExecuteExt) {
    result.InitUndefined();
    if (argc < 1) return;
    // The arguments are the callee, the array with the values to pass, an optional start offset
    // and an optional count. A missing array leaves items null and available at 0, which makes the
    // callee run without arguments.
    const RValue* items = nullptr;
    int available = 0;
    if (argc >= 2 && args[1].Kind() == VALUE_ARRAY && args[1].pArray) {
        items = args[1].pArray->items;
        available = items ? args[1].pArray->length : 0;
    }
    int offset = 0;
    if (argc >= 3) {
        offset = Arg_GetInt32(args, 2);
        // An offset equal to the length is allowed and passes no values. The check also keeps
        // items[offset + k] within the array further down.
        if (offset < 0 || offset > available) {
            Error_Report("array base offset %d is out of range 0..%d", offset, available);
            return;
        }
    }
    int count = available - offset;
    // The count is cut to what is left after the offset and raised to at least 0: with 5 elements,
    // offset 2 and count 10 three values are passed.
    if (argc >= 4) count = std::max(0, std::min(count, Arg_GetInt32(args, 3)));
    if (argc >= 2 && args[1].Kind() != VALUE_ARRAY) {
        Error_Report("script_execute_ext : argument 2 is not an array");
        return;
    }
    // Copies with their references: the callee may change the array while it runs.
    std::vector<RValue> block(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) block[std::size_t(k)].CopyInit(items[offset + k]);
    const int callee = ScriptCallee(args);
    const ConstructorCallAllowed allowed;
    // Built-in functions are called straight from the table; script ids and invalid ids go on to
    // ScriptRun, which reports the invalid ones.
    if (callee >= 0 && callee < FUNCTION_ID_SCRIPT_BASE && Function_IsBuiltinId(callee))
        g_FunctionTable[callee].function(result, self, other, count, block.data());
    else
        ScriptRun(result, self, other, callee, count, block.data());
    // Pairs with the CopyInit calls above and gives back the references taken for the call, so it
    // has to come after the callee has returned.
    for (RValue& v : block) v.Release();
}

// ---------------------------------------------------------------------------------------------
// Rooms

int RoomStrict(RValue* args, int index) {
    // The room counterpart of ObjectStrict. Callers still look the room up and handle a null,
    // because an index within the count need not name an existing room.
    return Arg_GetRefIndex(args, index, REFTYPE_ROOM, Room_Count(), nullptr, false, false);
}
CView* RoomView(CRoom* room, int view) {
    // A room has eight view slots. The cast to unsigned turns a negative view into a huge number,
    // so one comparison covers both ends. A missing room, a bad view and an empty slot all give
    // null, and callers need only one test.
    return room && static_cast<unsigned>(view) < 8u ? room->views[view] : nullptr;
}

QF_BUILTIN(F_RoomExists) {
    const RValue& a = args[0];
    const bool usable = a.Kind() == VALUE_REAL || a.Kind() == VALUE_INT32 || a.Kind() == VALUE_INT64 ||
                        (a.Kind() == VALUE_REF && std::uint32_t(std::uint64_t(a.v64) >> 32) == REFTYPE_ROOM);
    // The type test comes first and short-circuits, so a value that is neither a number nor a room
    // reference is answered with 0 and never converted.
    Result_Number(result, usable && Room_Exists(a.Kind() == VALUE_REF ? a.v32 : Arg_GetInt32(args, 0)) ? 1 : 0);
}
QF_BUILTIN(F_RoomGetName) {
    const int index = Arg_GetRefIndex(args, 0, REFTYPE_ROOM, 0, nullptr, true, false);
    Result_String(result, Room_Exists(index) ? Room_GetName(index) : "<undefined>");
}
QF_BUILTIN(F_RoomAdd) {
    RefResult(result, REFTYPE_ROOM, Room_Add());
}
QF_BUILTIN(F_RoomDuplicate) {
    const int index = RoomStrict(args, 0);
    // Checked before copying, so a missing source gives a room reference of -1 and no new room is
    // made.
    if (!Room_Exists(index)) return RefResult(result, REFTYPE_ROOM, -1);
    const int copy = Room_Duplicate(index);
    // The copy's cameras belong to the asset now: they outlive the rooms in play.
    if (CRoom* r = Room_GetAsset(copy))
        for (CView* v : r->views)
            if (CCamera* c = v ? g_CameraManager.GetCamera(v->cameraId) : nullptr) c->roomCopy = false;
    RefResult(result, REFTYPE_ROOM, copy);
}
QF_BUILTIN(F_RoomAssign) {
    result.InitUndefined();
    const int room = RoomStrict(args, 0), source = RoomStrict(args, 1);
    if (!Room_Assign(room, source)) Error_Report("Error assigning a room.");
}
QF_BUILTIN(F_RoomInstanceAdd) {
    const int index = RoomStrict(args, 0);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    // The object index is handed on without a check here. Without a room nothing is added and the
    // result is an instance reference of -1.
    const int object = Arg_GetInt32(args, 3);
    CRoom* room = Room_GetAsset(index);
    RefResult(result, REFTYPE_INSTANCE, room ? Room_AddInstanceRecord(room, x, y, object) : -1);
}
QF_BUILTIN(F_RoomInstanceClear) {
    result.InitUndefined();
    if (CRoom* room = Room_GetAsset(RoomStrict(args, 0))) Room_ClearInstanceRecords(room);
}
// Selects the field for F_RoomSet: the first two take an integer, the other two a bool.
enum class RoomField { Width, Height, Persistent, ViewEnabled };
template <RoomField F> void F_RoomSet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitUndefined();
    CRoom* room = Room_GetAsset(RoomStrict(args, 0));
    // An ordinary if on the template argument, so both branches compile for each selector and the
    // conditional expressions choose the field to assign. The value is read even when the room is
    // missing; only the store is skipped.
    if (F == RoomField::Width || F == RoomField::Height) {
        const std::int32_t v = Arg_GetInt32(args, 1);
        if (room) (F == RoomField::Width ? room->width : room->height) = v;
    } else {
        const bool v = Arg_GetBool(args, 1);
        if (room) (F == RoomField::Persistent ? room->persistent : room->viewsEnabled) = v;
    }
}
QF_BUILTIN(F_RoomGetCamera) {
    CRoom* room = Room_GetAsset(RoomStrict(args, 0));
    CView* v = RoomView(room, Arg_GetInt32(args, 1));
    // A missing room or view gives -1 instead of an error.
    Result_Number(result, v ? v->cameraId : -1);
}
QF_BUILTIN(F_RoomSetCamera) {
    result.InitUndefined();
    CRoom* room = Room_GetAsset(RoomStrict(args, 0));
    const int view = Arg_GetInt32(args, 1), camera = Arg_GetInt32(args, 2);
    // The camera id is stored as given, without looking the camera up.
    if (CView* v = RoomView(room, view)) v->cameraId = camera;
}
QF_BUILTIN(F_RoomGetViewport) {
    CRoom* room = Room_GetAsset(RoomStrict(args, 0));
    CView* v = RoomView(room, Arg_GetInt32(args, 1));
    // The order is visible, x, y, width, height, the same as the arguments of room_set_viewport
    // after room and view. Without a view all five are 0, so the script still gets an array of
    // five.
    const double values[5] = {v ? double(v->visible) : 0, v ? double(v->portX) : 0, v ? double(v->portY) : 0,
                              v ? double(v->portW) : 0, v ? double(v->portH) : 0};
    result.Release();
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pArray = Array_Create();
    for (int k = 0; k < 5; ++k) {
        RValue n;
        n.InitNumber(values[k]);
        Array_StoreElement(result, n, nullptr, k);
    }
}
QF_BUILTIN(F_RoomSetViewport) {
    result.InitUndefined();
    CRoom* room = Room_GetAsset(RoomStrict(args, 0));
    const int view = Arg_GetInt32(args, 1);
    // All arguments are read before the view is looked up, and then either all five fields are
    // written or, without a view, none.
    const bool visible = Arg_GetBool(args, 2);
    const std::int32_t x = Arg_GetInt32(args, 3), y = Arg_GetInt32(args, 4), w = Arg_GetInt32(args, 5),
                       h = Arg_GetInt32(args, 6);
    if (CView* v = RoomView(room, view)) {
        v->visible = visible;
        v->portX = x, v->portY = y, v->portW = w, v->portH = h;
    }
}
QF_BUILTIN(F_RoomSetBackgroundColour) {
    Result_Number(result, 0);
}

} // namespace
} // namespace function_resource

// ---------------------------------------------------------------------------------------------
// Registrar

void Resource_Register() {
    using namespace function_resource;
    // Carries one registry entry; argc is the count Function_Add receives, with -1 for the
    // functions that take any number of arguments.
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    // Adds the rows in the order they are written, so moving a row within a list shifts the ids
    // after it.
    const auto add = [](std::initializer_list<Row> rows) {
        for (const Row& r : rows) Function_Add(r.name, r.function, r.argc, false);
    };
    // A built-in's id is its place in the registry: the runs of the other areas come in between.
    Function_SpriteResource_RegisterQueries();
    Function_FontResource_RegisterCacheSize();
    Function_SpriteResource_RegisterEdits();
    Function_TextureResource_Register();
    Function_FontResource_RegisterFonts();
    // The scripts stand between the font and the path functions, which is why the lists of this
    // file are split instead of being added in one go.
    add({
        {"script_exists", &F_ScriptExists, 1},
        {"script_get_name", &F_ScriptGetName, 1},
        {"script_execute", &F_ScriptExecute, -1},
        {"script_execute_ext", &F_ScriptExecuteExt, -1},
    });
    Path_RegisterFunctions();
    TimeLine_RegisterFunctions();
    // The templates give each property a function of its own, since the table holds plain function
    // pointers with no room for an extra parameter.
    add({
        {"object_exists", &F_ObjectExists, 1},
        {"object_get_name", &F_ObjectGetName, 1},
        {"object_get_sprite", &F_ObjectGetIndex<ObjectField::Sprite>, 1},
        {"object_get_solid", &F_ObjectGetFlag<kObjectSolid>, 1},
        {"object_get_visible", &F_ObjectGetFlag<kObjectVisible>, 1},
        {"object_get_persistent", &F_ObjectGetFlag<kObjectPersistent>, 1},
        {"object_get_mask", &F_ObjectGetIndex<ObjectField::Mask>, 1},
        {"object_get_parent", &F_ObjectGetIndex<ObjectField::Parent>, 1},
        {"object_get_physics", &F_ObjectGetPhysics, 1},
        {"object_is_ancestor", &F_ObjectIsAncestor, 2},
        {"object_set_sprite", &F_ObjectSetIndex<ObjectField::Sprite>, 2},
        {"object_set_solid", &F_ObjectSetFlag<kObjectSolid>, 2},
        {"object_set_visible", &F_ObjectSetFlag<kObjectVisible>, 2},
        {"object_set_persistent", &F_ObjectSetFlag<kObjectPersistent>, 2},
        {"object_set_mask", &F_ObjectSetIndex<ObjectField::Mask>, 2},
        {"room_exists", &F_RoomExists, 1},
        {"room_get_name", &F_RoomGetName, 1},
        {"room_get_info", &F_RoomGetInfo, 1},
        {"room_set_width", &F_RoomSet<RoomField::Width>, 2},
        {"room_set_height", &F_RoomSet<RoomField::Height>, 2},
        {"room_set_persistent", &F_RoomSet<RoomField::Persistent>, 2},
        {"room_set_background_color", &F_RoomSetBackgroundColour, 3},
        {"room_set_background_colour", &F_RoomSetBackgroundColour, 3},
        {"room_set_viewport", &F_RoomSetViewport, 7},
        {"room_get_viewport", &F_RoomGetViewport, 2},
        {"room_set_view_enabled", &F_RoomSet<RoomField::ViewEnabled>, 2},
        {"room_add", &F_RoomAdd, 0},
        {"room_duplicate", &F_RoomDuplicate, 1},
        {"room_assign", &F_RoomAssign, 2},
        {"room_instance_add", &F_RoomInstanceAdd, 4},
        {"room_instance_clear", &F_RoomInstanceClear, 1},
        {"room_get_camera", &F_RoomGetCamera, 2},
        {"room_set_camera", &F_RoomSetCamera, 3},
        {"asset_get_index", &F_AssetGetIndex, 1},
        {"asset_get_type", &F_AssetGetType, 1},
        {"asset_get_ids", &F_AssetGetIds, 1},
    });
    // These groups take the ids after the asset functions; a new row above them would move all of
    // their ids.
    Function_SequenceAnimCurve_Register();
    Function_LayerFx_Register();
    Tags_RegisterFunctions();
}

// The dbg_* built-ins, ref_create and the overlay's input queries: argument rules and defaults,
// the fan-out over arrays of references, and the wrapping of callbacks into hidden globals.
#include "Files/Debug/DebugControls.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/Debug_Services.h"

#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Debug.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Variable/Variable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The type of a reference sits in the upper 32 bits of v64. Only that half is tested here, so a
// match does not mean that the handle is in use; RefOf checks that.
bool IsDbgRef(const RValue& v) {
    return v.Kind() == VALUE_REF && std::uint32_t(std::uint64_t(v.v64) >> 32) == kDbgRefType;
}

// The reference handle of values[position] (an argument, or an element of an array argument,
// whose position then counts the element); -1 when it names none. An index outside the table is
// reported; one past its used entries gets nothing from the overlay.
int RefOf(RValue* values, int position) {
    // The range tests come before DbgRef_Get, so it is only asked about handles inside the table.
    // Callers need one test, h >= 0, whatever the reason for the failure.
    const std::int32_t i = Arg_GetRefIndex(values, position, kDbgRefType, DbgRef_Capacity(), nullptr, false, true);
    return i >= 0 && i < DbgRef_Capacity() && DbgRef_Get(i) ? i : -1;
}

// Gives the elements in the same form as an argument list, so RefOf can take a pointer and a
// position for either. The value must already be known to be an array; the callers ask for
// elements only inside loops over its length, so there is at least one.
RValue* Elements(RValue& array) {
    return ArrayPayload::Item(array.pArray, 0);
}

// Calls make(handle) for the reference argument, or for each element of an array of them; the
// result holds the last control made.
template <typename F> void ForEachRef(RValue& result, RValue* args, int index, F make) {
    RValue& a = args[index];
    // Stays null when no control was made, and the result is then left as the caller set it.
    void* last = nullptr;
    if (a.Kind() == VALUE_ARRAY) {
        const int n = ArrayPayload::Length(a.pArray);
        for (int k = 0; k < n; ++k) {
            const int h = RefOf(Elements(a), k);
            // A bad element is skipped and the loop goes on. With three elements of which the
            // second names no reference, two controls are made and the result is the third one's
            // pointer.
            if (h >= 0)
                if (void* c = make(h)) last = c;
        }
    } else {
        // The whole argument list is passed with the index, so the position RefOf works with is
        // the argument's own.
        const int h = RefOf(args, index);
        if (h >= 0) last = make(h);
    }
    // The old value of the result is released before the pointer is written over it.
    if (last) {
        result.Release();
        result.InitPtr(last);
    }
}

// For controls made without a loop over references. A null pointer leaves the result untouched, so
// a script sees the difference between a control and none.
void ResultPtr(RValue& result, void* p) {
    if (!p) return;
    result.Release();
    result.InitPtr(p);
}

// An omitted label is handed on as null, not as an empty text.
const char* LabelArg(int argc, RValue* args, int index) {
    return Arg_Given(argc, args, index) ? Arg_GetString(args, index) : nullptr;
}

// Numbers the hidden globals. It only goes up, so two callbacks wrapped in one run get different
// names and neither overwrites the other.
int s_holderCount = 0;

// A callable value kept in a global of its own, and a reference to that global.
int WrapCallback(const RValue& callable) {
    // The longest name has 8 characters, up to 11 for the number and 2 more, so 32 bytes hold it
    // with its terminator.
    char name[32];
    std::snprintf(name, sizeof name, "@@DbgRef%d@@", s_holderCount++);
    if (!g_GlobalObject) return -1;
    const int slot = Variable_FindOrAddSlot(g_GlobalObject, name);
    // The local copy is released after the store, so this function keeps no hold on the callable
    // when it returns.
    RValue v;
    v.CopyInit(callable);
    g_GlobalObject->SetVariable(slot, kDbgNoIndex, &v);
    v.Release();
    // kDbgNoIndex makes the reference stand for the whole variable, not for an element of it. The
    // control built on it reaches the callback through the global.
    return DbgRef_CreateForVariable(name, g_GlobalObject, slot, kDbgNoIndex);
}

// The callback argument: a callable value is wrapped, a debug reference used as it is.
int CallbackRef(RValue* args, int index, const char* needsFunction) {
    // Returns -1 for strings, arrays, undefined and the other kinds not listed below. The callers
    // then make no button.
    RValue& a = args[index];
    const bool scriptRef = a.Kind() == VALUE_REF && std::uint32_t(std::uint64_t(a.v64) >> 32) == 0x1000005u;
    if (a.Kind() == VALUE_REAL || a.Kind() == VALUE_INT32 || a.Kind() == VALUE_INT64 || a.Kind() == VALUE_OBJECT ||
        scriptRef) {
        // The kind alone does not settle it: a plain number or a struct gets this far as well, and
        // ValueHook_IsCallable decides. A refusal is reported with the caller's text, which names
        // the argument.
        if (!ValueHook_IsCallable(a)) {
            Error_ReportText(needsFunction);
            return -1;
        }
        return WrapCallback(a);
    }
    // References of other types reach RefOf, which looks for a debug reference.
    if (a.Kind() == VALUE_REF) return RefOf(args, index);
    return -1;
}

// Works in two ways, by the first argument. A debug reference gives a child of it: an element, a
// member or the parent without an index. Anything else has to lead to a struct or instance, whose
// variable is then named by the second argument. The result is set only when a handle was made.
QF_BUILTIN(F_RefCreate) {
    if (argc < 1) return;
    RValue& target = args[0];
    if (IsDbgRef(target)) {
        const int parent = RefOf(args, 0);
        if (parent < 0) return;
        int h = -1;
        if (argc < 2) {
            // With the parent alone the new reference carries no index.
            h = DbgRef_CreateIndexed(parent, kDbgNoIndex);
        } else if (args[1].Kind() == VALUE_REF) {
            if (!IsDbgRef(args[1])) {
                Error_Report("argument 1 invalid handle, expecting dbgref got %s",
                             RefType_Name(std::uint32_t(std::uint64_t(args[1].v64) >> 32)));
                return;
            }
            const int r = RefOf(args, 1);
            if (r < 0) return;
            // The index is itself a debug reference here, so it is passed on as a handle and not
            // read as a number now.
            h = DbgRef_CreateIndexedByRef(parent, r);
        } else if (args[1].Kind() == VALUE_STRING) {
            // The slot is looked up without an object, as the parent is known only by its handle
            // at this point. A third argument picks an element of the member.
            const int slot = Variable_FindOrAddSlot(nullptr, Arg_GetString(args, 1));
            h = DbgRef_CreateMember(parent, slot, argc >= 3 ? Arg_GetInt32(args, 2) : kDbgNoIndex);
        } else {
            // With three arguments the third is the index that counts: ref_create(r, 2, 5) uses 5,
            // and ref_create(r, 2, -3) uses no index. With two, the second is used as it is.
            std::int32_t i = Arg_GetInt32(args, 1);
            if (argc >= 3) {
                i = Arg_GetInt32(args, 2);
                if (i < 0) i = kDbgNoIndex;
            }
            h = DbgRef_CreateIndexed(parent, i);
        }
        if (h >= 0) {
            result.Release();
            result.InitRef(kDbgRefType, h);
        }
        return;
    }
    if (target.Kind() == VALUE_REF) {
        const std::uint32_t type = std::uint32_t(std::uint64_t(target.v64) >> 32);
        // Instance and asset references go on to the instance walk below, which takes their
        // number. Other types end here with an error that names the type received.
        if (type != REFTYPE_INSTANCE && type != REFTYPE_ASSET_BASE) {
            Error_Report("argument 0 invalid handle, expecting dbgref got %s", RefType_Name(type));
            return;
        }
    }
    // A struct or instance as it is; an instance id, an object index or their references name the
    // first instance the instance walk meets.
    ZDObjectBase* object = nullptr;
    if (target.Kind() == VALUE_OBJECT) {
        // A struct or instance value needs no search.
        object = target.pObject;
    } else if (target.Kind() != VALUE_UNDEFINED && target.Kind() != VALUE_STRING && target.Kind() != VALUE_ARRAY) {
        // Undefined, strings and arrays never come here, so the object stays null and the error
        // below is reported. The walk is given self and other, so targets that depend on the
        // caller can be resolved.
        InstanceIterator it;
        InstanceIterator_Init(&it, target.ToInt32(), self, other, false);
        object = Iterator_NextLive(&it);
    }
    // This form needs a variable as well as an object, while a debug reference may come alone.
    if (!object || argc < 2) {
        Error_ReportText("Unable to create a ref");
        return;
    }
    int slot = -1;
    std::string name;
    if (args[1].Kind() == VALUE_STRING) {
        name = Arg_GetString(args, 1);
        // A name the object does not have yet gets a slot, so a reference can be made before the
        // variable is first set.
        slot = Variable_FindOrAddSlot(object, name.c_str());
    } else {
        // A slot given by number has its name looked up, as the calls below take both. Without a
        // name the text is empty, which keeps c_str valid.
        slot = Arg_GetInt32(args, 1);
        const char* n = Variable_GetSlotName(object, slot);
        name = n ? n : "";
    }
    int h = -1;
    if (argc < 3)
        h = DbgRef_CreateForVariable(name.c_str(), object, slot, kDbgNoIndex);
    else if (args[2].Kind() == VALUE_REF) {
        // If the index reference is bad, h stays -1 and no reference is returned.
        const int r = RefOf(args, 2);
        if (r >= 0) h = DbgRef_CreateForVariableIndexedByRef(name.c_str(), object, slot, r);
    } else
        h = DbgRef_CreateForVariable(name.c_str(), object, slot, Arg_GetInt32(args, 2));
    if (h >= 0) {
        result.Release();
        result.InitRef(kDbgRefType, h);
    }
}

QF_BUILTIN(F_DbgView) {
    if (argc < 2) return;
    const char* name = Arg_GetString(args, 0);
    const bool visible = Arg_GetBool(args, 1);
    // Omitted positions are passed as -1 and omitted sizes as 500 by 400, so dbg_view("a", true)
    // asks for -1, -1, 500, 400.
    const int x = Arg_Given(argc, args, 2) ? Arg_GetInt32(args, 2) : -1;
    const int y = Arg_Given(argc, args, 3) ? Arg_GetInt32(args, 3) : -1;
    const int w = Arg_Given(argc, args, 4) ? Arg_GetInt32(args, 4) : 500;
    const int h = Arg_Given(argc, args, 5) ? Arg_GetInt32(args, 5) : 400;
    ResultPtr(result, DBG_AddView(name, visible, x, y, w, h));
}

QF_BUILTIN(F_DbgSection) {
    if (argc < 1) return;
    const char* name = Arg_GetString(args, 0);
    ResultPtr(result, DBG_AddSection(name, Arg_Given(argc, args, 1) ? Arg_GetBool(args, 1) : true));
}

QF_BUILTIN(F_DbgSameLine) {
    ResultPtr(result, DBG_AddSameLine());
}

// Both slider built-ins share this body; Whole picks the default limits and which control is made.
// The arguments are the reference, the low and high limits, the label and the step.
template <bool Whole> void Slider(RValue& result, int argc, RValue* args) {
    if (argc < 1) return;
    const double lo = Arg_Given(argc, args, 1) ? Arg_GetReal(args, 1) : (Whole ? 0.0 : 2.2250738585072014e-308);
    // For whole numbers the default is the largest 32-bit signed integer, which a double holds
    // exactly, so Dbg_TruncInt starts from an exact value.
    const double hi = Arg_Given(argc, args, 2) ? Arg_GetReal(args, 2) : (Whole ? 2147483647.0 : 1.7976931348623157e308);
    const char* label = argc >= 4 ? LabelArg(argc, args, 3) : nullptr;
    // An omitted step reaches the control as -1.
    const double step = Arg_Given(argc, args, 4) ? Arg_GetReal(args, 4) : -1.0;
    // The lambda captures locals by reference, which is fine because ForEachRef calls it before
    // returning.
    ForEachRef(result, args, 0, [&](int h) -> void* {
        if (Whole) return DBG_AddSliderInt(label, h, Dbg_TruncInt(lo), Dbg_TruncInt(hi), Dbg_TruncInt(step));
        return DBG_AddSlider(label, h, lo, hi, step);
    });
}

QF_BUILTIN(F_DbgSlider) {
    Slider<false>(result, argc, args);
}
QF_BUILTIN(F_DbgSliderInt) {
    Slider<true>(result, argc, args);
}

QF_BUILTIN(F_DbgCheckbox) {
    if (argc < 1) return;
    const char* label = LabelArg(argc, args, 1);
    // An array of references gives one checkbox for each valid element, and all of them share the
    // one label.
    ForEachRef(result, args, 0, [&](int h) -> void* { return DBG_AddCheckBox(label, h); });
}

QF_BUILTIN(F_DbgColour) {
    if (argc < 1) return;
    const char* label = LabelArg(argc, args, 1);
    ForEachRef(result, args, 0, [&](int h) -> void* { return DBG_AddColour(label, h); });
}

QF_BUILTIN(F_DbgWatch) {
    if (argc < 1) return;
    const char* label = LabelArg(argc, args, 1);
    ForEachRef(result, args, 0, [&](int h) -> void* { return DBG_AddWatch(label, h); });
}

QF_BUILTIN(F_DbgTextInput) {
    if (argc < 1) return;
    const char* label = LabelArg(argc, args, 1);
    // Kept in a string of its own, so the text stays valid while the controls are made for each
    // reference.
    const std::string type = Arg_Given(argc, args, 2) ? Arg_GetString(args, 2) : "s";
    ForEachRef(result, args, 0, [&](int h) -> void* { return DBG_AddTextInput(label, h, type.c_str()); });
}

QF_BUILTIN(F_DbgText) {
    if (argc < 1) return;
    // A string is shown as it is, with -1 in place of a handle. A reference or an array of them
    // goes the other way: null text and a valid handle.
    if (args[0].Kind() == VALUE_STRING) {
        ResultPtr(result, DBG_AddText(Arg_GetString(args, 0), -1));
        return;
    }
    // Other kinds stop here and never reach RefOf, so a plain number makes no text.
    if (args[0].Kind() != VALUE_REF && args[0].Kind() != VALUE_ARRAY) return;
    ForEachRef(result, args, 0, [&](int h) -> void* { return DBG_AddText(nullptr, h); });
}

QF_BUILTIN(F_DbgTextSeparator) {
    if (argc < 1) return;
    const int align = Arg_Given(argc, args, 1) ? Arg_GetInt32(args, 1) : 0;
    if (args[0].Kind() == VALUE_STRING) {
        ResultPtr(result, DBG_AddTextSeparator(Arg_GetString(args, 0), -1, align));
        return;
    }
    if (args[0].Kind() != VALUE_REF && args[0].Kind() != VALUE_ARRAY) return;
    ForEachRef(result, args, 0, [&](int h) -> void* { return DBG_AddTextSeparator(nullptr, h, align); });
}

QF_BUILTIN(F_DbgDropDown) {
    if (argc < 2) return;
    const char* label = argc >= 4 && Arg_Given(argc, args, 3) ? Arg_GetString(args, 3) : nullptr;
    std::string text;
    // Copies of the array's elements, held until the controls exist and released at the end. A
    // return added in between would have to release them too.
    std::vector<RValue> values;
    std::vector<std::string> names;
    const bool fromArray = args[1].Kind() == VALUE_ARRAY;
    if (fromArray) {
        const int n = ArrayPayload::Length(args[1].pArray);
        for (int k = 0; k < n; ++k) {
            RValue v;
            // v is not released in the loop, as its entry in values is released after the last
            // control is made.
            v.CopyInit(*ArrayPayload::Item(args[1].pArray, k));
            values.push_back(v);
        }
    } else {
        text = Arg_GetString(args, 1);
    }
    std::string labelText;
    if (argc >= 3) {
        if (args[2].Kind() == VALUE_ARRAY) {
            if (!fromArray) {
                // The message does not end the call: the drop-down is still made from the text,
                // without the names.
                Error_ReportText("dbg_drop_down :: when value array is not provided, label array is not supported.");
            } else {
                // Names beyond the values are dropped. With three values and two names, the third
                // item gets its value's text further down.
                const int n = std::min<int>(ArrayPayload::Length(args[2].pArray), int(values.size()));
                for (int k = 0; k < n; ++k) names.push_back(Dbg_ValueText(*ArrayPayload::Item(args[2].pArray, k)));
            }
        } else if (Arg_Given(argc, args, 2)) {
            // A text as third argument replaces a label given as the fourth. It is copied to
            // labelText, declared outside this block, so that the label pointer still holds when
            // the controls are made.
            labelText = Arg_GetString(args, 2);
            label = labelText.c_str();
        }
    }
    // Without names (or beyond them) each item is named by its value's text.
    for (std::size_t k = names.size(); k < values.size(); ++k) names.push_back(Dbg_ValueText(values[k]));
    // By now names and values have the same length, which matters because one count is passed for
    // both arrays. The same lists serve each reference.
    ForEachRef(result, args, 0, [&](int h) -> void* {
        if (fromArray) return DBG_AddDropDownFromArray(label, h, int(values.size()), names.data(), values.data());
        return DBG_AddDropDownFromText(label, h, text.c_str());
    });
    for (RValue& v : values) v.Release();
}

QF_BUILTIN(F_DbgButton) {
    if (argc < 2) return;
    const std::string label = Arg_GetString(args, 0);
    // The callback is resolved once, and a result of -1 leads to no button and an unchanged
    // result.
    const int ref = CallbackRef(args, 1, "argument 1 needs to be function");
    const int w = Arg_Given(argc, args, 2) ? Arg_GetInt32(args, 2) : 150;
    const int h = Arg_Given(argc, args, 3) ? Arg_GetInt32(args, 3) : 25;
    if (Arg_Given(argc, args, 4)) (void)Arg_GetInt32(args, 4);
    if (ref >= 0) ResultPtr(result, DBG_AddButton(label.c_str(), ref, w, h));
}

QF_BUILTIN(F_DbgSprite) {
    if (argc < 2) return;
    const char* label = LabelArg(argc, args, 2);
    const int w = Arg_Given(argc, args, 3) ? Arg_GetInt32(args, 3) : -1;
    const int h = Arg_Given(argc, args, 4) ? Arg_GetInt32(args, 4) : -1;
    if (args[0].Kind() == VALUE_ARRAY && args[1].Kind() == VALUE_ARRAY) {
        // Two arrays are paired by position and the surplus of the longer is ignored: four sprites
        // with three frames give three controls. A pair with a bad half is skipped, and the result
        // is the last control made.
        const int n = std::min(ArrayPayload::Length(args[0].pArray), ArrayPayload::Length(args[1].pArray));
        for (int k = 0; k < n; ++k) {
            const int s = RefOf(Elements(args[0]), k);
            const int f = RefOf(Elements(args[1]), k);
            if (s >= 0 && f >= 0) ResultPtr(result, DBG_AddSprite(label, s, f, w, h));
        }
        return;
    }
    // Unless both are arrays, each argument is read as one reference.
    const int s = RefOf(args, 0), f = RefOf(args, 1);
    if (s >= 0 && f >= 0) ResultPtr(result, DBG_AddSprite(label, s, f, w, h));
}

QF_BUILTIN(F_DbgSpriteButton) {
    if (argc < 3) return;
    const int cb = CallbackRef(args, 0, "argument 0 needs to be function");
    // Both references are looked up before the test below, so one bad argument does not hide the
    // report for another.
    const int s = RefOf(args, 1), f = RefOf(args, 2);
    int n[6] = {0, 0, 0, 0, 0, 0};
    // Fills six numbers from arguments 3 to 8, with 0 for those omitted; k = 5 reads args[8]. The
    // two colours follow at 9 and 10.
    for (int k = 0; k < 6; ++k) n[k] = Arg_Given(argc, args, 3 + k) ? Arg_GetInt32(args, 3 + k) : 0;
    // Read as 64 bits because a colour with its top byte set, such as 0xFF000000 (4278190080), is
    // too large for a signed 32-bit integer. The cast then keeps the low 32 bits, so -1 becomes
    // 0xFFFFFFFF.
    const std::uint32_t bg = Arg_Given(argc, args, 9) ? std::uint32_t(args[9].ToInt64()) : 0xFF000000u;
    const std::uint32_t tint = Arg_Given(argc, args, 10) ? std::uint32_t(args[10].ToInt64()) : 0xFFFFFFFFu;
    if (cb >= 0 && s >= 0 && f >= 0)
        ResultPtr(result, DBG_AddSpriteButton(cb, s, f, n[0], n[1], n[2], n[3], n[4], n[5], bg, tint));
}

// Only a pointer value counts, the kind the dbg_* functions return for a control. A number or a
// missing argument gives null.
void* PointerArg(int argc, RValue* args) {
    return argc >= 1 && args[0].Kind() == VALUE_PTR ? args[0].ptr : nullptr;
}

// The null test comes first, so the overlay is never called with a null pointer and the script
// gets false.
#define QF_DBG_PTR_QUERY(fname, call)                                                                                  \
    QF_BUILTIN(fname) {                                                                                                \
        void* p = PointerArg(argc, args);                                                                              \
        Result_Bool(result, p&& call(p));                                                                              \
    }
QF_DBG_PTR_QUERY(F_DbgViewDelete, DBG_DeleteView)
QF_DBG_PTR_QUERY(F_DbgViewExists, DBG_ViewExists)
QF_DBG_PTR_QUERY(F_DbgSectionDelete, DBG_DeleteSection)
QF_DBG_PTR_QUERY(F_DbgSectionExists, DBG_SectionExists)
QF_DBG_PTR_QUERY(F_DbgControlDelete, DBG_DeleteControl)
QF_DBG_PTR_QUERY(F_DbgControlExists, DBG_ControlExists)
QF_DBG_PTR_QUERY(F_DbgSetView, DBG_SetView)
QF_DBG_PTR_QUERY(F_DbgSetSection, DBG_SetSection)
#undef QF_DBG_PTR_QUERY

// dbg_add_font_glyphs(file, [size], [kind]): the whole file from the save area, else from the
// program's files; nothing when neither holds it.
QF_BUILTIN(F_DbgAddFontGlyphs) {
    if (argc < 1) return;
    const char* name = Arg_GetString(args, 0);
    if (!name) return;
    const int size = Arg_Given(argc, args, 1) ? Arg_GetInt32(args, 1) : 8;
    const int kind = Arg_Given(argc, args, 2) ? Arg_GetInt32(args, 2) : -1;
    std::size_t length = 0;
    // Each area is read only if it has the file. When the save area's read yields nothing, the
    // pointer is still null and the bundled file is tried.
    void* bytes = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &length) : nullptr;
    if (!bytes && LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &length);
    if (!bytes) return;
    // The block is handed over with its length and is not freed here.
    DBG_AddFontGlyphs(bytes, int(length), size, kind);
}

QF_BUILTIN(F_DbgGetGamepadInput) {
    // Three outcomes: -1 while gamepad input is off, -3 when it is on but no gamepad is chosen,
    // otherwise the gamepad's number.
    const double v = !g_DebugOverlay.gamepadInput ? -1 : g_DebugOverlay.gamepad == -1 ? -3 : g_DebugOverlay.gamepad;
    Result_Number(result, v);
}

QF_BUILTIN(F_IsMouseOverDebugOverlay) {
    Result_Bool(result, DebugOverlay_WantsMouse());
}
QF_BUILTIN(F_IsKeyboardUsedDebugOverlay) {
    Result_Bool(result, DebugOverlay_WantsKeyboard());
}

} // namespace

// Adds the overlay's built-ins to the function table. Those with optional arguments are listed
// with -1 and check argc themselves. The rows are gone after the call, but the names are string
// literals and last as long as the program. Both spellings of colour lead to one function.
void Function_DebugOverlay_Register() {
    const struct {
        const char* name;
        BuiltinFunction f;
        int argc;
    } rows[] = {
        {"ref_create", F_RefCreate, -1},
        {"dbg_view", F_DbgView, -1},
        {"dbg_section", F_DbgSection, -1},
        {"dbg_slider", F_DbgSlider, -1},
        {"dbg_drop_down", F_DbgDropDown, -1},
        {"dbg_watch", F_DbgWatch, -1},
        {"dbg_same_line", F_DbgSameLine, 0},
        {"dbg_button", F_DbgButton, -1},
        {"dbg_text_input", F_DbgTextInput, -1},
        {"dbg_checkbox", F_DbgCheckbox, -1},
        {"dbg_colour", F_DbgColour, -1},
        {"dbg_color", F_DbgColour, -1},
        {"dbg_text", F_DbgText, 1},
        {"dbg_text_separator", F_DbgTextSeparator, -1},
        {"dbg_sprite", F_DbgSprite, -1},
        {"dbg_view_delete", F_DbgViewDelete, 1},
        {"dbg_view_exists", F_DbgViewExists, 1},
        {"dbg_section_delete", F_DbgSectionDelete, 1},
        {"dbg_section_exists", F_DbgSectionExists, 1},
        {"dbg_slider_int", F_DbgSliderInt, -1},
        {"dbg_add_font_glyphs", F_DbgAddFontGlyphs, -1},
        {"dbg_sprite_button", F_DbgSpriteButton, -1},
        {"dbg_set_view", F_DbgSetView, 1},
        {"dbg_set_section", F_DbgSetSection, 1},
        {"dbg_control_delete", F_DbgControlDelete, 1},
        {"dbg_control_exists", F_DbgControlExists, 1},
        {"dbg_get_gamepad_input", F_DbgGetGamepadInput, 0},
        {"is_mouse_over_debug_overlay", F_IsMouseOverDebugOverlay, -1},
        {"is_keyboard_used_debug_overlay", F_IsKeyboardUsedDebugOverlay, -1},
    };
    for (const auto& r : rows) Function_Add(r.name, r.f, r.argc, false);
}

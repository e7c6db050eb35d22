// The vertex_format_* built-ins: a format built element by element, its end, deletion and queries.
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/VertexFormat.h"

namespace {
constexpr std::uint32_t kVertexFormatRefType = 0x8000003;

// The identifier a value names: a vertex-format reference or a plain number.
std::uint32_t FormatId(const RValue& v) {
    // The low 32 bits of a reference hold the identifier. A number goes through a 64-bit integer
    // first, because converting a negative real straight to unsigned is undefined; -1 becomes
    // 0xFFFFFFFF.
    if (v.Kind() == VALUE_REF) return std::uint32_t(v.v64 & 0xFFFFFFFF);
    RValue copy = v;
    return std::uint32_t(std::int64_t(Arg_GetReal(&copy, 0)));
}

void Add(const char* name, int type, int usage) {
    // Checked before adding, so that a false from VertexFormat_Add below can only mean that all 32
    // element bits are taken.
    if (!VertexFormat_Building()) {
        Error_Report("%s(): haven't started a new format.", name);
        return;
    }
    if (!VertexFormat_Add(type, usage)) Error_Report("%s(): Too many elements", name);
}

void F_Begin(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    // The script gets -1 on success as well: the identifier does not exist until
    // vertex_format_end.
    result.InitNumber(-1);
    if (argc != 0) {
        Error_Report("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (!VertexFormat_Begin())
        Error_Report("vertex_format_begin(): Can't start a new format, still creating another one.");
}

void F_AddPosition(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Type 2 is two components, 8 bytes; usage 1 is POSITION.
    Add("vertex_format_add_position", 2, 1);
}
void F_AddPosition3D(RValue&, CInstance*, CInstance*, int, RValue*) {
    Add("vertex_format_add_position_3d", 3, 1);
}
void F_AddColour(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Type 5 counts as one component of 4 bytes, so a colour adds 4 to the stride.
    Add("vertex_format_add_colour", 5, 2);
}
void F_AddNormal(RValue&, CInstance*, CInstance*, int, RValue*) {
    Add("vertex_format_add_normal", 3, 3);
}
void F_AddTexcoord(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Both registered spellings end here, so an error message shows this one whichever the script
    // called.
    Add("vertex_format_add_textcoord", 2, 4);
}

void F_AddCustom(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int type = Arg_GetInt32(args, 0), usage = Arg_GetInt32(args, 1);
    // Other types have an element size of 0, so the following element would get the same offset.
    if (type < 1 || type > 6) {
        Error_Report("vertex_format_add_custom(): illegal types");
        return;
    }
    // Usages 5 and 6 pass this check but are stored as 4, and vertex_format_get_info then reports
    // 4 for them.
    if (usage < 1 || usage > 14) {
        Error_Report("vertex_format_add_custom(): illegal usage");
        return;
    }
    Add("vertex_format_add_custom", type, usage);
}

void F_End(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Tested here so that VertexFormat_End is not asked for an identifier it cannot give; on this
    // path the result is left as it came in.
    if (!VertexFormat_Building()) {
        Error_Report("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    result.InitRef(kVertexFormatRefType, std::int32_t(VertexFormat_End()));
}

void F_Delete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    VertexFormat_Delete(FormatId(args[0]));
}

void F_Exists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitBool(VertexFormat_Find(FormatId(args[0])) != nullptr);
}

void F_GetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const VertexFormat* f = VertexFormat_Find(FormatId(args[0]));
    // An unknown identifier is no error: the result is left untouched.
    if (!f) return;
    RValue_InitNewStruct(&result);
    ZDObjectBase* info = result.pObject;
    info->SetMemberInt("stride", std::int32_t(f->stride), 0);
    info->SetMemberInt("num_elements", f->count, 0);
    RValue elements;
    elements.v64 = 0;
    elements.flags = 0;
    elements.kind = VALUE_ARRAY;
    elements.pArray = Array_Create();
    for (int i = 0; i < f->count; ++i) {
        const VertexFormatElement& e = f->elements[std::size_t(i)];
        RValue element;
        RValue_InitNewStruct(&element);
        element.pObject->SetMemberInt("usage", std::int32_t(e.usage), 0);
        element.pObject->SetMemberInt("type", std::int32_t(e.type), 0);
        // The size is worked out from the type, not stored. With no padding, offset plus size
        // gives the next element's offset: 0 + 8 = 8 for a colour after a 2D position.
        element.pObject->SetMemberInt("size", VertexFormat_ElementSize(int(e.type)), 0);
        element.pObject->SetMemberInt("offset", std::int32_t(e.offset), 0);
        Array_StoreElement(elements, element, nullptr, i);
        // Released in each round, after the store, because the local value is made anew for the
        // next element; the array's own local value is released after the loop in the same way.
        element.Release();
    }
    info->SetMemberValue("elements", &elements, 0);
    elements.Release();
}
} // namespace

// The third value matches the number of arguments each body reads: two for the custom element, one
// for delete, exists and get_info, none for the rest. The bodies index args without checking argc,
// so the two must change together.
void Function_VertexFormat_Register() {
    Function_Add("vertex_format_begin", &F_Begin, 0, true);
    Function_Add("vertex_format_add_position", &F_AddPosition, 0, true);
    Function_Add("vertex_format_add_position_3d", &F_AddPosition3D, 0, true);
    Function_Add("vertex_format_add_colour", &F_AddColour, 0, true);
    Function_Add("vertex_format_add_color", &F_AddColour, 0, true);
    Function_Add("vertex_format_add_normal", &F_AddNormal, 0, true);
    Function_Add("vertex_format_add_textcoord", &F_AddTexcoord, 0, true);
    Function_Add("vertex_format_add_texcoord", &F_AddTexcoord, 0, true);
    Function_Add("vertex_format_add_custom", &F_AddCustom, 2, true);
    Function_Add("vertex_format_end", &F_End, 0, true);
    Function_Add("vertex_format_delete", &F_Delete, 1, true);
    Function_Add("vertex_format_exists", &F_Exists, 1, true);
    Function_Add("vertex_format_get_info", &F_GetInfo, 1, true);
}
